// Creating objects by ProgID and calling their members late-bound.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <thread>

#include "ole/OleAuto.h"
#include "support/UnavailableOleClasses.h"
#include "unit/ole/ComThread.h"

namespace {

// A counter with a method, a read-write property and a failing member.
class Tally : public OleObject {
  public:
    // A test class registered under this ProgID; each member is a lambda that receives the call's
    // arguments as Variants.
    Tally() : OleObject("Veskal.Tally") {
        DefineMethod("Add", [this](const std::vector<Variant>& args) {
            // Exactly one argument is accepted; other counts are reported as "Invalid number of
            // parameters.".
            CheckArgCount(args, 1, 1);
            // AsInteger also converts a text such as "3", which the member test relies on.
            total_ += args[0].AsInteger();
            return Variant(total_);
        });
        DefineGetter("Total", [this](const std::vector<Variant>&) { return Variant(total_); });
        DefineSetter("Total", [this](const std::vector<Variant>& args) {
            // Takes the new value from the last argument.
            total_ = args.back().AsInteger();
            return Variant();
        });
        DefineMethod("Fail", [](const std::vector<Variant>&) -> Variant {
            // The thrown Exception reaches the caller as EOleException, carrying its message and
            // the class name as source.
            throw Exception("the tally broke");
        });
    }

  private:
    // State shared by Add, the Total getter and the Total setter.
    std::int32_t total_ = 0;
};

// Registers Tally before each test and removes it after, so a test that unregisters it does not
// affect the next.
class Automation : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterOleClass("Veskal.Tally", [] { return std::make_shared<Tally>(); });
    }
    void TearDown() override { UnregisterOleClass("Veskal.Tally"); }
    // Held for each test's whole lifetime, so every test runs with COM initialised.
    ComThread com_;
};

// Runs call and returns the message of an exception of type E, or "<no failure>" if nothing is
// thrown; other exception types propagate.
template <typename E>
std::string Failure(const std::function<void()>& call) {
    try {
        call();
    } catch (const E& e) {
        return e.Message();
    }
    return "<no failure>";
}

TEST_F(Automation, ProgIdsIgnoreCase) {
    // Built-in and registered classes both match in any case.
    for (const char* id : {"ADOX.Catalog", "adox.catalog", "ADOX.CATALOG", "veskal.TALLY"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(CreateOleObject(id).Type(), VarType::Dispatch);
    }
}

TEST_F(Automation, UnknownUnavailableAndUnregisteredProgIds) {
    auto create = [](const char* id) { return [id] { CreateOleObject(id); }; };
    // ProgIDs must match exactly apart from case: a version suffix or a leading or trailing space
    // is not accepted.
    for (const char* id : {"Nonesuch.Application", "", "ADOX.Catalog.1 ", " ADOX.Catalog"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(Failure<EOleSysError>(create(id)), "Invalid class string");
    }
    // A machine without a class: the class acts as not installed, the others stay.
    {
        // Inside this scope the catalog class acts as not installed, even though it is named in
        // another case; the registered class is unaffected.
        UnavailableOleClasses without({"adox.CATALOG"});
        EXPECT_EQ(Failure<EOleSysError>(create("ADOX.Catalog")), "Invalid class string");
        EXPECT_NO_THROW(CreateOleObject("Veskal.Tally"));
    }
    // Once the scope ends, the catalog class can be created again.
    EXPECT_NO_THROW(CreateOleObject("ADOX.Catalog"));

    // Unregistering matches in any case and reports true once; a second removal finds nothing and
    // reports false.
    EXPECT_TRUE(UnregisterOleClass("VESKAL.tally"));
    EXPECT_FALSE(UnregisterOleClass("Veskal.Tally"));
    EXPECT_EQ(Failure<EOleSysError>(create("Veskal.Tally")), "Invalid class string");
}

// Runs on a new thread because COM state is per thread and the fixture already initialised this
// one.
TEST_F(Automation, ThreadWithoutComCannotCreate) {
    std::string plain, after_uninitialize, code;
    std::thread([&] {
        auto create = [] { CreateOleObject("ADOX.Catalog"); };
        plain = Failure<EOleSysError>(create);
        try {
            create();
        } catch (const EOleSysError& e) {
            code = e.ErrorCode() == CO_E_NOTINITIALIZED ? "CO_E_NOTINITIALIZED" : "other";
        }
        {
            ComThread com;
            EXPECT_NO_THROW(create());
        }
        // After ComThread has uninitialised COM, creation fails again, so initialisation lasts
        // only for the ComThread's lifetime.
        after_uninitialize = Failure<EOleSysError>(create);
    }).join();
    EXPECT_EQ(plain, "CoInitialize has not been called.");
    EXPECT_EQ(code, "CO_E_NOTINITIALIZED");
    EXPECT_EQ(after_uninitialize, "CoInitialize has not been called.");
}

TEST_F(Automation, MembersIgnoreCaseAndFailAsIDispatchDoes) {
    Variant tally = CreateOleObject("Veskal.Tally");
    EXPECT_EQ(tally.Exec("Add", {2}).AsInteger(), 2);
    // "3" is converted to 3, so the total becomes 2 + 3 = 5.
    EXPECT_EQ(tally.Exec("ADD", {Variant("3")}).AsInteger(), 5);
    tally.Set("total", 40);
    EXPECT_EQ(tally.Get("TOTAL").AsInteger(), 40);
    EXPECT_EQ(tally.Exec("tOtAl").AsInteger(), 40);  // a getter answers a call too
    // Get on a method calls it: 40 + 1 = 41.
    EXPECT_EQ(tally.Get("add", {1}).AsInteger(), 41);

    EXPECT_EQ(Failure<EOleError>([&] { tally.Exec("Subtract", {1}); }),
              "Method 'Subtract' not supported by automation object");
    // A method cannot be assigned, so the setter lookup finds no member.
    EXPECT_EQ(Failure<EOleSysError>([&] { tally.Set("Add", 1); }), "Member not found.");
    EXPECT_EQ(Failure<EOleSysError>([&] { tally.Exec("Add"); }), "Invalid number of parameters.");
    EXPECT_EQ(Failure<EOleSysError>([&] { tally.Exec("Add", {Variant("many")}); }),
              "Type mismatch.");
    try {
        tally.Exec("fail");
        ADD_FAILURE() << "no exception";
    } catch (const EOleException& e) {
        EXPECT_EQ(e.Message(), "the tally broke");
        EXPECT_EQ(e.Source(), "Veskal.Tally");
    }
    // A Variant holding a number is not an automation object, so calling a member on it fails with
    // a variant error.
    EXPECT_EQ(Failure<EVariantError>([] { Variant(5).Exec("Add", {1}); }),
              "Invalid variant operation");
}

}  // namespace
