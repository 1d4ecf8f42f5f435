// What the process keeps for every container: the readers alive and the
// format-ID check a reader uses when it is given none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "container/hhfs.h"

namespace hhfs {

// Every reader alive in the process; readers add and remove themselves.
class THHFS_ActiveReaders {
public:
    ~THHFS_ActiveReaders();
    std::int32_t AddReader(THHFSCustomSource* reader);
    void RemoveReader(THHFSCustomSource* reader);
    // First listed reader whose FileName equals fileName exactly.
    THHFSCustomSource* FindByFileName(const std::string& fileName) const;
    THHFSCustomSource* GetReader(std::int32_t index) const;
    std::int32_t Count() const { return static_cast<std::int32_t>(cells_.size()); }
    // Frees every listed reader, newest first.
    void FreeReaders();

private:
    std::vector<THHFSCustomSource*> cells_;
};

extern THHFS_ActiveReaders* HHFS_ActiveReaderList;

// Accepts every ID; HHFS_DefaultFormatIDCheckProc is set to it by HHFS_Initialize.
void HHFS_DefaultFormatIDCheck(THHFSCustomSource* Sender, const TGUID& ID, bool& Accept);
extern THHFSFormatIDCheck HHFS_DefaultFormatIDCheckProc;

}  // namespace hhfs
