// The QApplication that the widget tests of this program share.
#include <QApplication>

#include <gtest/gtest.h>

namespace {

// Creates the one QApplication before the first test runs and deletes it after the last, since Qt
// widgets cannot be built without it.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // The constructor reads the variable, so it is set first; a value given from outside wins.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "test_shell";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
    }
    void TearDown() override
    {
        delete app_;
        app_ = nullptr;
    }

private:
    QApplication* app_ = nullptr;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
