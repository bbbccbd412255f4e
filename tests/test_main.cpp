// The script engine needs an application object, as in the program itself.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "support/proxy_environment.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  vidlark::testing::ClearProxyVariables();
  QCoreApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
