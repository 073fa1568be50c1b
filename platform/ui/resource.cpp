/*
 * Finds dialogs, strings, icon groups and the version in tables that modules hand in through
 * RegisterResourceModule. Each lookup passes a small function to Find, which tries it on the
 * modules under g_lock, so a later module overrides an earlier one with the same number. Results
 * point into the modules' own tables. LoadIcon keeps a cache with a lock of its own, taken before
 * g_lock.
 */
#include "platform/ui/resource.h"

#include <QIcon>
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ui/cwinapp.h"
#include "platform/ui/internal/lazy_icon_engine.h"
#include "platform/ui/internal/window_record.h"

namespace corvel::ui {
namespace {

std::mutex g_lock;
// Built on first use, since a module may register from a static initialiser that runs before this
// file's.
std::vector<const ResourceModule*>& Modules() {
  static std::vector<const ResourceModule*> modules;
  return modules;
}

// pick runs with g_lock held, and the mutex is not recursive, so it must not register a module or
// start another lookup.
template <class T, class F>
const T* Find(F&& pick) {
  std::lock_guard lock(g_lock);
  auto& modules = Modules();
  for (auto it = modules.rbegin(); it != modules.rend(); ++it)
    if (const T* found = pick(**it)) return found;
  return nullptr;
}

}  // namespace

bool RegisterResourceModule(const ResourceModule* module) {
  std::lock_guard lock(g_lock);
  Modules().push_back(module);
  return true;
}

const DialogTemplate* FindDialogTemplate(UINT nID) {
  return Find<DialogTemplate>([nID](const ResourceModule& m) -> const DialogTemplate* {
    for (std::size_t i = 0; i < m.nDialogs; ++i)
      if (m.dialogs[i].nID == nID) return &m.dialogs[i];
    return nullptr;
  });
}

const IconGroupResource* FindIconGroup(UINT nID) {
  return Find<IconGroupResource>([nID](const ResourceModule& m) -> const IconGroupResource* {
    for (std::size_t i = 0; i < m.nIcons; ++i)
      if (m.icons[i].nID == nID) return &m.icons[i];
    return nullptr;
  });
}

const VersionResource* FindVersionResource() {
  // A module without a version returns null and the search goes on to the one before it.
  return Find<VersionResource>([](const ResourceModule& m) { return m.version; });
}

IconRecord* IconFromHandle(HICON hIcon) { return reinterpret_cast<IconRecord*>(hIcon); }

}  // namespace corvel::ui

BOOL AfxLoadString(UINT nID, CString& rString) {
  using namespace corvel::ui;
  const StringResource* s =
      Find<StringResource>([nID](const ResourceModule& m) -> const StringResource* {
        for (std::size_t i = 0; i < m.nStrings; ++i)
          if (m.strings[i].nID == nID) return &m.strings[i];
        return nullptr;
      });
  rString = s ? CString(s->text) : CString();
  return s != nullptr;
}

HICON CWinApp::LoadIcon(UINT nIDResource) const {
  using namespace corvel::ui;
  // Loaded icons are shared and never freed, as Windows' LoadIcon icons are.
  static std::mutex lock;
  static std::map<UINT, std::unique_ptr<IconRecord>> cache;
  std::lock_guard guard(lock);
  if (auto it = cache.find(nIDResource); it != cache.end())
    return reinterpret_cast<HICON>(it->second.get());
  const IconGroupResource* group = FindIconGroup(nIDResource);
  if (!group) return nullptr;
  auto rec = std::make_unique<IconRecord>();
  // Every size is kept, so QIcon hands out the exact size asked for instead
  // of smooth-scaling a large image; each is decoded only when first asked for.
  std::vector<LazyIconImage> images;
  for (std::size_t i = 0; i < group->nImages; ++i)
    images.push_back({QString::fromUtf8(group->images[i].path),
                      QSize(group->images[i].size, group->images[i].size)});
  rec->icon = QIcon(new LazyIconEngine(images));
  if (rec->icon.isNull()) return nullptr;
  // Taken before the move; the record's address does not change with its owner. Failures above
  // return early and are not cached, so a later call searches again.
  HICON h = reinterpret_cast<HICON>(rec.get());
  cache.emplace(nIDResource, std::move(rec));
  return h;
}
