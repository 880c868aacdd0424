// The client's net service names file when it is no regular file: the client's
// own error at once, never a wait on a FIFO or a read without end.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "db/OpenConnection.h"
#include "odbc_fixture.h"

TEST_F(OdbcFixture, NetServiceNamesFileThatIsNoRegularFileCannotResolve) {
    const std::string file = dir_ + "/tnsnames.ora";
    const struct {
        const char* what;
        std::function<int()> make;
    } cases[] = {
        {"a FIFO", [&] { return mkfifo(file.c_str(), 0644); }},
        {"a link to /dev/zero", [&] { return symlink("/dev/zero", file.c_str()); }},
        {"a folder", [&] { return mkdir(file.c_str(), 0755); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(file);
        ASSERT_EQ(c.make(), 0);
        alarm(30);  // a read that waited or never ended would stop the run here
        try {
            db::OpenConnection(LoginString(server_.user, server_.password, server_.sid));
            ADD_FAILURE() << "connected";
        } catch (const EProviderError& e) {
            EXPECT_EQ(e.Message(),
                      "ORA-12154: TNS:could not resolve the connect identifier specified");
        }
        alarm(0);
    }
    // A link to a regular file is followed.
    std::filesystem::remove_all(file);
    WriteTnsNames(server_.sid, server_.host, server_.port);
    std::filesystem::rename(file, dir_ + "/shared.ora");
    std::filesystem::create_symlink(dir_ + "/shared.ora", file);
    EXPECT_NO_THROW(db::OpenConnection(LoginString(server_.user, server_.password, server_.sid)));
}
