// What the console runner's tests share: a fake service, a folder to save
// in, and the command line that points the runner at both.
#pragma once

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <string>

#include "cli/cli_run.h"
#include "support/fake_vidlark_service.h"
#include "support/temp_folder.h"

namespace vidlark::testing {

inline std::filesystem::path Utf8Path(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline QJsonObject JsonLine(const std::string& line) {
  QJsonParseError error;
  QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << line;
  return document.object();
}

class CliTest : public ::testing::Test {
 protected:
  // Video n of the fake service, saved as "视频 n_<its time>.MP4".
  static FakeVideo Video(int n, const std::string& createTime = "1504681200") {
    return FakeVideo{"\"" + std::to_string(n) + "\"", "视频 " + std::to_string(n), createTime,
                     "media-bytes-of-" + std::to_string(n)};
  }
  QStringList Args(QStringList extra) const {
    return QStringList{"--service", QString::fromStdString(service.base()), "--dir", PathArgument(folder.path())} +
           extra;
  }
  std::filesystem::path UserFolder(const std::string& id = "123") const {
    return folder.path() / Utf8Path("视频保存") / id;
  }

  FakeVidlarkService service;
  TempFolder folder;
};

}  // namespace vidlark::testing
