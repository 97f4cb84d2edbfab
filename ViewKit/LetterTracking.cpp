#include "ViewKit/LetterTracking.h"

#include <QFont>

#include "ViewKit/Text.h"

namespace lumaro::viewkit {

void setLetterTracking(Text* text, double points) {
  QFont font = text->font();
  font.setLetterSpacing(QFont::AbsoluteSpacing, points);
  text->setFont(font);
  text->updateGeometry();
  text->update();
}

double letterTracking(const Text* text) {
  const QFont& font = text->font();
  return font.letterSpacingType() == QFont::AbsoluteSpacing ? font.letterSpacing() : 0.0;
}

}  // namespace lumaro::viewkit
