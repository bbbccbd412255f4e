// How a listed video's record is completed, before it is listed: from the
// archive when its file is there, else from its share page, with the name
// its file goes under.
#pragma once

#include <filesystem>

#include "job/archive_writer.h"
#include "job/file_name.h"
#include "job/page_fetch.h"
#include "job/video_record.h"

namespace vidlark {

// The share page of a video: its id is network text, and stays one path segment.
Text ShareUrl(const Text& serviceUrl, const Text& id);

// Fills the record from the archive when the video's file is there (the
// file on disk is the truth: one that is gone is fetched again); false when it is not.
bool CompleteFromArchive(VideoRecord& video, const ArchiveWriter& archive, const std::filesystem::path& userFolder);

// Fills the record from its share page, and where its file goes: a name of
// its description and time, or the name an earlier version gave it where
// that file is there. Without a publish time it gets no name (every such
// video would get the same one) and its failure says why.
void CompleteFromSharePage(VideoRecord& video, const FetchedPage& page, const std::filesystem::path& userFolder,
                           const NameRules& rules);

}  // namespace vidlark
