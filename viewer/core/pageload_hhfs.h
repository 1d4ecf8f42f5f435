// The book read through the container reader.
#pragma once

#include "viewer/core/pageload.h"

namespace viewer {

class HhfsBookAccess : public BookAccess {
public:
    bool CheckFile(const std::string& fileName, std::int64_t& offset) override;
    std::unique_ptr<BookReader> Open(const std::string& fileName, std::int64_t offset) override;
};

}  // namespace viewer
