// Loaded into a program with LD_PRELOAD: the program is killed the moment it
// renames a file over one named $VIDLARK_KILL_BEFORE_RENAME_TO, after it wrote
// the new file and before the rename, as a crash or a power cut there would
// end it. Other renames go to the C library's.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void KillIfTarget(const char* to) {
  const char* name = std::getenv("VIDLARK_KILL_BEFORE_RENAME_TO");
  if (name == nullptr || to == nullptr) return;
  const char* slash = std::strrchr(to, '/');
  if (std::strcmp(slash != nullptr ? slash + 1 : to, name) == 0) raise(SIGKILL);
}

template <typename Function>
Function Next(const char* symbol) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, symbol));
}

}  // namespace

extern "C" {

int rename(const char* from, const char* to) {
  KillIfTarget(to);
  return Next<int (*)(const char*, const char*)>("rename")(from, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
  KillIfTarget(to);
  return Next<int (*)(int, const char*, int, const char*)>("renameat")(fromFolder, from, toFolder, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) {
  KillIfTarget(to);
  return Next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2")(fromFolder, from, toFolder, to,
                                                                                      flags);
}
}
