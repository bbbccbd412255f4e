/*
 * Completes a listed video's record from one of two sources. The first is the archive, used only
 * when the archived file still exists in the user's folder. The second is a fetched share page,
 * whose description and publish time decide the file's path. CompleteFromArchive returns false
 * before touching the record when either check fails. CompleteFromSharePage records a failure
 * instead of a path when no publish time can be read. ShareUrl builds the page address from the
 * id.
 */
#include "job/video_completion.h"

#include "job/share_page.h"
#include "job/video_file.h"
#include "net/http_request.h"
#include "util/file_path.h"
#include "util/timestamp.h"

namespace vidlark {

Text ShareUrl(const Text& serviceUrl, const Text& id) {
  Text segment = PercentEncoded(id);
  // A segment made only of dots, such as "..", would be taken as a relative path step; spelling
  // each dot as %2E keeps it one literal segment, so ".." becomes "%2E%2E".
  if (segment.find_first_not_of('.') == Text::npos) segment = ReplaceAll(segment, ".", "%2E");
  return serviceUrl + "/share/video/" + segment + "/";
}

bool CompleteFromArchive(VideoRecord& video, const ArchiveWriter& archive, const std::filesystem::path& userFolder) {
  std::optional<ArchivedVideo> archived = archive.Find(video.id);
  if (!archived) return false;
  std::filesystem::path path = FileInFolder(userFolder, archived->file);
  if (!FileExists(path)) return false;
  video.description = archived->description;
  video.publishSeconds = archived->publishSeconds;
  video.publishTimeText = archived->publishTimeText;
  video.path = std::move(path);
  return true;
}

void CompleteFromSharePage(VideoRecord& video, const FetchedPage& fetched, const std::filesystem::path& userFolder,
                           const NameRules& rules) {
  SharePageFields page = CutSharePage(Utf8ToLocal(fetched.body));
  video.description = page.description;
  video.publishSeconds = PublishSeconds(page.publishTime);
  video.publishTimeText = TimestampToText(page.publishTime);
  // The description and time text stay filled even here; the failure prefers whatever the fetch
  // itself reported over NoPublishTime, and the path stays unset.
  if (!video.publishSeconds) {
    FailureReason failed = RequestFailure(fetched);
    video.failure = failed ? failed : FailureReason::Of(FailureReason::Kind::NoPublishTime);
    return;
  }
  video.path = VideoFilePath(userFolder, video, false, rules);
  // Versions before references were decoded named the file after the
  // description as written in the page: a file found under that name is
  // this video's, and keeps its name.
  if (page.undecodedDescription != page.description && !FileExists(video.path)) {
    VideoRecord named = video;
    named.description = page.undecodedDescription;
    if (std::filesystem::path earlier = VideoFilePath(userFolder, named, false, rules); FileExists(earlier)) {
      video.path = std::move(earlier);
    }
  }
}

}  // namespace vidlark
