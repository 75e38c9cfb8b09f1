#include "catalogue/setting_catalogue.hpp"

namespace varnidex {

const SettingLine* findLine(int page, int line) {
  if (page < 1 || page > kPageCount || line < 1 ||
      line > linesOnPage[static_cast<std::size_t>(page)]) {
    return nullptr;
  }
  const int index = (page == 1 ? 0 : linesOnPage[1]) + line - 1;
  return &kSettingLines[static_cast<std::size_t>(index)];
}

}  // namespace varnidex
