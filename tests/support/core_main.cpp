#include <gtest/gtest.h>

#include <QCoreApplication>

// For tests of the parts that need no screen: they link no GUI library.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
