// The sidecar that media libraries (Kodi, Jellyfin, Emby and the like) read
// beside a video: "<the file's name without .MP4>.nfo", the widely read XML
// form of a movie entry in UTF-8, with the video's title, plot, dates, id and
// the user it came from.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "job/user_archive.h"
#include "util/text.h"

namespace vidlark {

// The sidecar's path beside `video`: the same stem, ".nfo".
std::filesystem::path SidecarPath(const std::filesystem::path& video);

// The document for `video` of user `userId`, saved at `savedSeconds` (Unix
// seconds). Dates are in the zone of the file names; characters that XML 1.0
// does not allow are left out.
std::string NfoDocument(const ArchivedVideo& video, const Text& userId, std::int64_t savedSeconds);

// Writes the sidecar of the video saved as `folder`/`video.file`, atomically
// as a video is (a temporary file of ours, flushed, then renamed), so that a
// sidecar under its name is always whole.
std::error_code WriteSidecar(const std::filesystem::path& folder, const ArchivedVideo& video, const Text& userId,
                             std::int64_t savedSeconds);

// The sidecars that `videos` (an archive's) lack where their files are
// there, from the archive alone; `proceed` before each (false: stop, and
// false is returned). One that cannot be written leaves its video saved; the
// next run with the option writes it.
bool WriteMissingSidecarsOf(const std::filesystem::path& folder, const std::vector<ArchivedVideo>& videos,
                            const Text& userId, std::int64_t savedSeconds, const std::function<bool()>& proceed);

}  // namespace vidlark
