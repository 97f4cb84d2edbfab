#pragma once

// Letter tracking of a text: a fixed space in points added after every character (negative
// draws the characters closer together), as display titles set their letters. Apply it after the
// text's font: choosing another font sets the letters at their natural spacing again. Main
// thread only.

namespace lumaro::viewkit {

class Text;

void setLetterTracking(Text* text, double points);
double letterTracking(const Text* text);

}  // namespace lumaro::viewkit
