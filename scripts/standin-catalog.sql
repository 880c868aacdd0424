-- The Oracle-style catalog of the stand-in server. Run by scripts/standin-db as the superuser,
-- inside the SID database, in one transaction, with the psql variable "role" set to the login
-- role. Owners are schemas created unquoted (they fold to lower case, so OWNER.TABLE resolves);
-- columns carry quoted upper-case names so that SELECT * reports them as the real server would.
-- Every value is computed from the row number: tests may rely on exact contents.

-- Oracle-style catalog ------------------------------------------------------------------------

-- Owners are the schemas that are neither the server's own nor the catalog's.
CREATE VIEW public.ALL_USERS AS
    SELECT upper(n.nspname)::varchar(128) AS USERNAME,
           n.oid::integer AS USER_ID
      FROM pg_namespace n
     WHERE n.nspname NOT LIKE 'pg\_%'
       AND n.nspname NOT IN ('information_schema', 'public', 'sys');

CREATE SCHEMA SYS;

-- Built on pg_class rather than information_schema, which hides tables the role may not read.
CREATE VIEW SYS.ALL_TABLES AS
    SELECT upper(n.nspname)::varchar(128) AS OWNER,
           upper(c.relname)::varchar(128) AS TABLE_NAME
      FROM pg_class c
      JOIN pg_namespace n ON n.oid = c.relnamespace
     WHERE c.relkind IN ('r', 'p')
       AND NOT c.relispartition
       AND n.nspname NOT LIKE 'pg\_%'
       AND n.nspname NOT IN ('information_schema', 'public', 'sys');

GRANT USAGE ON SCHEMA SYS TO :"role";
GRANT SELECT ON public.ALL_USERS, SYS.ALL_TABLES TO :"role";

