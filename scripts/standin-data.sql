-- Demo owners and their tables, run after standin-catalog.sql in the SID database.
-- Owners --------------------------------------------------------------------------------------

CREATE SCHEMA KPLWE6620370008452 AUTHORIZATION :"role";
CREATE SCHEMA MVQN572906004387 AUTHORIZATION :"role";
CREATE SCHEMA ZHDEMO AUTHORIZATION :"role";
-- An owner without tables; its view must not show up as a table.
CREATE SCHEMA ZHEMPTY AUTHORIZATION :"role";

SET ROLE :"role";

CREATE VIEW ZHEMPTY.V_NOTHING AS SELECT 1 AS "ONE";

CREATE TABLE KPLWE6620370008452.T_RUDATASOURCETYPE (
    "ID" integer PRIMARY KEY,
    "TYPECODE" varchar(20) NOT NULL,
    "TYPENAME" varchar(100),
    "SORTNO" numeric(38, 10),
    "ENABLED" boolean,
    "CREATETIME" timestamp,
    "DESCRIPTION" text,
    "ICON" bytea
);
INSERT INTO KPLWE6620370008452.T_RUDATASOURCETYPE
SELECT i,
       'DS' || lpad(i::text, 4, '0'),
       (ARRAY['关系数据库', '文本文件', '电子表格', '接口服务', '消息队列', '数据仓库'])[1 + i % 6]
           || '类型' || i,
       CASE WHEN i % 9 = 0 THEN NULL ELSE round(i * 10.5 / 7, 10) END,
       CASE WHEN i % 11 = 0 THEN NULL ELSE i % 4 <> 0 END,
       CASE WHEN i % 13 = 0 THEN NULL
            ELSE timestamp '2019-03-01 09:30:00' + i * interval '5 hours 7 minutes' END,
       CASE WHEN i % 5 = 0 THEN NULL ELSE '数据源类型说明：第' || i || '种。' END,
       CASE WHEN i % 7 = 0 THEN NULL ELSE decode(md5('icon' || i), 'hex') END
  FROM generate_series(1, 200) AS i;

CREATE TABLE MVQN572906004387.KJBASEUNITINFO (
    "ID" integer PRIMARY KEY,
    "UNITCODE" varchar(30) NOT NULL,
    "UNITNAME" varchar(200),
    "PARENTID" integer,
    "AMOUNT" numeric(38, 10),
    "SETUPDATE" date,
    "UPDATETIME" timestamp,
    "ISACTIVE" boolean,
    "MEMO" text,
    "LOGO" bytea
);
INSERT INTO MVQN572906004387.KJBASEUNITINFO
SELECT i,
       'U' || lpad(i::text, 5, '0'),
       (ARRAY['北京分公司', '上海分公司', '广州办事处', '深圳研发中心', '成都仓库', '武汉销售部',
              '杭州财务部', '南京物流中心'])[1 + i % 8] || i,
       CASE WHEN i % 10 = 1 THEN NULL ELSE i - (i - 1) % 10 END,
       CASE WHEN i = 3 THEN 1234567890123456789012345678.0123456789
            WHEN i % 13 = 0 THEN NULL
            ELSE round((i - 150) * 1234.5678901234, 10) END,
       CASE WHEN i % 11 = 0 THEN NULL ELSE date '2001-01-01' + i * 17 END,
       timestamp '2020-01-01 08:00:00' + i * interval '37 minutes 13 seconds',
       CASE WHEN i % 17 = 0 THEN NULL ELSE i % 3 <> 0 END,
       -- Row 2 holds a value longer than the driver's default text buffer.
       CASE WHEN i = 2 THEN repeat('长文本', 4000) || '尾'
            WHEN i % 6 = 0 THEN NULL
            ELSE '单位备注' || i END,
       CASE WHEN i % 5 = 0 THEN NULL ELSE decode(md5('logo' || i), 'hex') END
  FROM generate_series(1, 300) AS i;

CREATE TABLE MVQN572906004387.KJASSISTANTREF (
    "ID" integer PRIMARY KEY,
    "REFCODE" varchar(20) NOT NULL,
    "REFNAME" varchar(100),
    "UNITID" integer,
    "RATE" numeric(38, 10),
    "WEIGHT" double precision,
    "VALIDFROM" date,
    "VALIDTO" timestamp,
    "ENABLED" boolean,
    "NOTE" text
);
INSERT INTO MVQN572906004387.KJASSISTANTREF
SELECT i,
       'REF' || lpad(i::text, 4, '0'),
       (ARRAY['客户', '供应商', '部门', '职员', '项目', '存货', '银行账户'])[1 + i % 7]
           || '辅助核算' || i,
       CASE WHEN i % 8 = 0 THEN NULL ELSE 1 + i % 300 END,
       CASE WHEN i % 12 = 0 THEN NULL ELSE round(i / 3.0, 10) END,
       CASE WHEN i % 10 = 0 THEN NULL ELSE i * 0.25 END,
       date '2010-06-15' + i,
       CASE WHEN i % 4 = 0 THEN NULL ELSE timestamp '2030-12-31 23:59:59' - i * interval '1 day' END,
       i % 2 = 0,
       CASE WHEN i % 3 = 0 THEN NULL ELSE '说明' || i END
  FROM generate_series(1, 400) AS i;

CREATE TABLE MVQN572906004387.KJBASEUNITACCOUNT (
    "ID" integer PRIMARY KEY,
    "UNITID" integer NOT NULL,
    "ACCOUNTNO" varchar(40),
    "BANKNAME" varchar(100),
    "CURRENCY" char(3),
    "BALANCE" numeric(38, 10),
    "OPENDATE" date,
    "CLOSED" boolean,
    "SIGNATURE" bytea,
    "REMARK" text
);
INSERT INTO MVQN572906004387.KJBASEUNITACCOUNT
SELECT i,
       1 + (i * 7) % 300,
       '6222' || lpad((i * 7919)::text, 12, '0'),
       (ARRAY['中国工商银行', '中国建设银行', '中国农业银行', '中国银行', '招商银行'])[1 + i % 5]
           || (ARRAY['北京', '上海', '广州', '深圳'])[1 + i % 4] || '支行',
       (ARRAY['CNY', 'USD', 'EUR'])[1 + i % 3],
       CASE WHEN i % 14 = 0 THEN NULL ELSE round(i * 98765.4321 / 13, 10) END,
       CASE WHEN i % 9 = 0 THEN NULL ELSE date '2005-02-28' + i * 5 END,
       CASE WHEN i % 15 = 0 THEN NULL ELSE i % 10 = 0 END,
       CASE WHEN i % 4 = 0 THEN NULL ELSE decode(md5('sig' || i) || md5('sig2' || i), 'hex') END,
       CASE WHEN i % 2 = 0 THEN NULL ELSE '账户' || i || '：正常' END
  FROM generate_series(1, 300) AS i;

-- ZHDEMO: forty small tables ZH_T01 .. ZH_T40. Every eighth one is empty. First rows are laid
-- out for the keyword search: "FINDME" is the first-row value of ZH_T07 (which the role may not
-- read), of ZH_T23 (in its NAME column) and of ZH_T31; ZH_T12's first row holds it with another
-- case and with a leading blank; ZH_T15 holds it only in its second row; ZH_T27's first row
-- holds "关键字".
DO $$
DECLARE
    k integer;
    t text;
BEGIN
    FOR k IN 1..40 LOOP
        CONTINUE WHEN k = 7;
        t := format('ZHDEMO.ZH_T%s', lpad(k::text, 2, '0'));
        EXECUTE format('CREATE TABLE %s ("ID" integer, "CODE" varchar(30), "NAME" varchar(60), '
                       '"QTY" numeric(38, 10), "CREATED" date)', t);
        CONTINUE WHEN k % 8 = 0;
        EXECUTE format($q$
            INSERT INTO %s
            SELECT i,
                   CASE WHEN i = 1 AND %2$s = 31 THEN 'FINDME'
                        WHEN i = 1 AND %2$s = 12 THEN 'findme'
                        WHEN i = 2 AND %2$s = 15 THEN 'FINDME'
                        ELSE format('Z%2$s-%%s', i) END,
                   CASE WHEN i = 1 AND %2$s = 23 THEN 'FINDME'
                        WHEN i = 1 AND %2$s = 12 THEN ' FINDME'
                        WHEN i = 1 AND %2$s = 27 THEN '关键字'
                        WHEN i %% 4 = 0 THEN NULL
                        ELSE (ARRAY['苹果', '香蕉', '橙子', '葡萄', '西瓜'])[1 + i %% 5] || i END,
                   CASE WHEN i %% 3 = 0 THEN NULL ELSE round(i * %2$s / 7.0, 10) END,
                   date '2022-01-01' + i * %2$s
              FROM generate_series(1, %3$s) AS i$q$,
            t, k, 1 + (k * 7) % 19);
    END LOOP;
END
$$;

RESET ROLE;

-- A table the role may not read: it belongs to the superuser and nobody was granted anything.
CREATE TABLE ZHDEMO.ZH_T07 ("ID" integer, "CODE" varchar(30), "NAME" varchar(60));
INSERT INTO ZHDEMO.ZH_T07 VALUES (1, 'FINDME', '机密'), (2, 'Z7-2', '机密');
REVOKE ALL ON ZHDEMO.ZH_T07 FROM PUBLIC;
