/*
 * Prepares a BuildJob in two calls: ListBuildFiles lists every file under the source folder except
 * the work folder, then StageBuild writes the staged files into that job's WorkFolder, so
 * StageBuild needs the job that ListBuildFiles returned.
 */
#include "maker/core/staging.h"

namespace maker {

BuildJob ListBuildFiles(const std::string& sourceFolder, const std::string& workFolder) {
    BuildJob job;
    ListFilesRecursive(job.Files, sourceFolder, "*", {workFolder}, &job.LeftOut);
    job.SourceFolder = sourceFolder;
    job.WorkFolder = workFolder;
    return job;
}

void StageBuild(BuildJob& job, const std::string& bookPath, const TStagedTree& tree, const TBookSettings& settings) {
    StageTreeFiles(job.WorkFolder, tree.Bounds, tree.Nodes, settings.Icons.TreeImageData());
    StageTextFiles(job.WorkFolder, tree.Links, settings);
    job.BookPath = bookPath;
    job.Settings = settings;
    // Runs last, once WorkFolder, BookPath and Settings are all on the job.
    TakeConverterPlaces(job);
}

}  // namespace maker
