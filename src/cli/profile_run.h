// One profile's job in vidlark-cli, as a run of its own would do it: its
// folders, its rows, its summary and end, and its notice on the desktop; and
// how the ends of several profiles make one exit status and one total.
#pragma once

#include <cstdio>
#include <optional>

#include "cli/console_window.h"
#include "job/download_worker.h"
#include "job/job_summary.h"
#include "settings/followed_check.h"
#include "util/run_control.h"

namespace vidlark::cli {

inline constexpr int kFailed = 1;
inline constexpr int kBadArguments = 2;
inline constexpr int kSomeVideosFailed = 3;

struct ProfileEnd : CheckEnd {
  int stopSignal = 0;  // the signal that cancelled it, if one did
};

// Runs the job of `settings.userId` on a thread of its own while this thread
// watches the stop signals and redraws the live line. `notify`: a profile
// that saved something, had failures or found videos gone says so on the desktop.
ProfileEnd RunProfile(const ConsoleOptions& console, const JobSettings& settings, bool notify, std::FILE* out);

// 0 when the job finished and nothing failed, 3 when videos failed, 1 when the job failed or was refused.
int ExitStatus(const ProfileEnd& end);
// Of two profiles' statuses the worse: 1 before 3 before 0.
int WorseStatus(int a, int b);

// The sum of several profiles' ends, printed once after the last.
class ProfileTotal {
 public:
  void Add(const ProfileEnd& end);
  // "共 2 个用户：本次保存 …", or in JSON {"event":"total", …}.
  void Print(bool json, std::FILE* out) const;

 private:
  int profiles_ = 0;
  int notFinished_ = 0;
  JobSummary sum_;
};

}  // namespace vidlark::cli
