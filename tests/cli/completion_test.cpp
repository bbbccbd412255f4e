// vidlark-cli's shell completion, in the shells that read it: bash with
// bash-completion (an interactive bash, as a terminal runs it) and zsh.
#include <gtest/gtest.h>

#include <QProcess>
#include <fstream>

#include "cli_fixture.h"

namespace vidlark::testing {
namespace {

namespace fs = std::filesystem;

// Runs `script` in an interactive bash that has loaded bash-completion and
// our script, with the folder of a portable vidlark-cli first on PATH.
std::string InBash(const fs::path& programFolder, const std::string& script) {
  QProcess bash;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("PATH", PathArgument(programFolder) + ":" + environment.value("PATH"));
  environment.insert("HOME", PathArgument(programFolder));
  bash.setProcessEnvironment(environment);
  const std::string prologue =
      "source /usr/share/bash-completion/bash_completion\n"
      "source '" VIDLARK_COMPLETIONS
      "/vidlark-cli'\n"
      // Completes the words of $1 as bash would after a Tab at its end.
      "complete_line() {\n"
      "  COMP_LINE=\"$1\"; COMP_POINT=${#COMP_LINE}\n"
      "  read -r -a COMP_WORDS <<<\"$1\"\n"
      "  [[ $1 == *' ' ]] && COMP_WORDS+=('')\n"
      "  COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMPREPLY=()\n"
      "  _vidlark_cli vidlark-cli \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\"\n"
      "  ((${#COMPREPLY[@]})) && printf '%s\\n' \"${COMPREPLY[@]}\" | sort\n"
      "}\n";
  bash.start("bash", {"--norc", "--noprofile", "-i", "-c", QString::fromStdString(prologue + script)});
  bash.waitForFinished(30000);
  return bash.readAllStandardOutput().toStdString();
}

TEST(CompletionTest, BashCompletesOptionsFoldersFilesAndFollowedIds) {
  if (!fs::exists("/usr/share/bash-completion/bash_completion")) GTEST_SKIP() << "bash-completion is not installed";
  TempFolder folder;
  const fs::path program = CopyCliInto(folder.path());
  ASSERT_EQ(RunCliCopy(program, {"--follow", "557", "36180427593"}).exitCode, 0);
  fs::create_directories(folder.path() / "videos" / "more");
  std::ofstream(folder.path() / "videos" / "ids.txt") << "557\n";
  const std::string videos = folder.path().string() + "/videos/";

  EXPECT_NE(InBash(folder.path(), "complete -p vidlark-cli").find("complete -F _vidlark_cli vidlark-cli"),
            std::string::npos);
  EXPECT_EQ(InBash(folder.path(), "complete_line 'vidlark-cli --d'"), "--dir\n");
  EXPECT_EQ(InBash(folder.path(), "complete_line 'vidlark-cli --follow'"), "--follow\n--followed\n--followed-ids\n");
  EXPECT_EQ(InBash(folder.path(), "complete_line 'vidlark-cli --dir " + videos + "'"), videos + "more\n")
      << "folders only";
  EXPECT_EQ(InBash(folder.path(), "complete_line 'vidlark-cli --batch-file " + videos + "'"),
            videos + "ids.txt\n" + videos + "more\n");
  for (const char* option : {"--unfollow", "--verify", "--list-archive"}) {
    EXPECT_EQ(InBash(folder.path(), std::string("complete_line 'vidlark-cli ") + option + " '"), "36180427593\n557\n")
        << option;
  }
  EXPECT_EQ(InBash(folder.path(), "complete_line 'vidlark-cli --unfollow 3'"), "36180427593\n");
  // Typed by its path from the home folder: the IDs come from that command.
  EXPECT_EQ(InBash(folder.path(), "complete_line '~/vidlark-cli --check-followed '"), "36180427593\n557\n");
  EXPECT_EQ(InBash(folder.path(), "complete_line 'vidlark-cli '"), "") << "a new ID is the user's own";
}

TEST(CompletionTest, ZshReadsItsScript) {
  QProcess zsh;
  zsh.start("zsh", {"-n", VIDLARK_COMPLETIONS "/_vidlark-cli"});
  if (!zsh.waitForStarted()) GTEST_SKIP() << "zsh is not installed";
  zsh.waitForFinished(30000);
  EXPECT_EQ(zsh.exitCode(), 0) << zsh.readAllStandardError().toStdString();
  // Loaded by zsh's completion system, it is the function for vidlark-cli.
  QProcess loaded;
  loaded.start("zsh", {"-f", "-c",
                       "fpath=(" VIDLARK_COMPLETIONS " $fpath); autoload -Uz compinit; compinit -u -D; "
                       "print -r -- ${_comps[vidlark-cli]}"});
  loaded.waitForFinished(30000);
  EXPECT_EQ(loaded.readAllStandardOutput().toStdString(), "_vidlark-cli\n");
}

}  // namespace
}  // namespace vidlark::testing
