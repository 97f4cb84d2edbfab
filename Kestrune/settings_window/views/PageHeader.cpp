#include "Kestrune/settings_window/views/PageHeader.h"

#include "Kestrune/settings_window/views/SettingsBuildingBlocksPresenter.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Text.h"

namespace kestrune {

using namespace lumaro::viewkit;

PageHeader::PageHeader(std::string_view title, QWidget* parent)
    : QWidget(parent), text_(new Text(title, kPageHeaderFont, this)) {
  text_->setLineLimit(0);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  Stack::vertical(this, 0, Qt::AlignLeft).add(text_);
}

QString PageHeader::title() const {
  return text_->text();
}

}  // namespace kestrune
