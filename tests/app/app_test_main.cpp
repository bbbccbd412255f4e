// The window's tests run real widgets, on the offscreen platform in CI.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/chinese_ui.h"
#include "support/private_session_bus.h"
#include "support/proxy_environment.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  vidlark::testing::ClearProxyVariables();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The desktop's services (file manager, notifications) are the tests' own.
  vidlark::testing::PrivateSessionBus bus;
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  // As the program does, whatever the machine's language.
  vidlark::app::UseChineseThroughout();
  return RUN_ALL_TESTS();
}
