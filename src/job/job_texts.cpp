/*
 * Builds the job's fixed texts once, on the first call, as a function-local static that C++
 * initializes thread-safely.
 */
#include "job/job_texts.h"

#include "util/code_page.h"

namespace vidlark {

const JobTexts& Texts() {
  // Given in the struct's field order.
  static const JobTexts texts{
      Local("下载完成"),
      Local("下载失败"),
      Local("信息："),
      Local("另一个下载任务正在使用这个文件夹"),
      Local("磁盘已满，下载已停止。请腾出空间后再试"),
      Local("无法写入文件夹："),
      "User-Agent:Mozilla/5.0 (Linux; Android 6.0; Nexus 5 Build/MRA58N) AppleWebKit/537.36 (KHTML, like Gecko) "
      "Chrome/60.0.3112.113 Mobile Safari/537.36",
  };
  return texts;
}

}  // namespace vidlark
