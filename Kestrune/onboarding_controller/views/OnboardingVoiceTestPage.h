#pragma once

// The voice test's page, where the user tries voice input end to end: how to use the voice key,
// the audio output the voice is played into, the voice tool's confirmation card, the transcript
// editor the tool types into, what the attempt has reached (with a retry and the report's copy
// after a voice failure that a retry can repair) and the output level card. The transcript
// editor (its focus, its caret, its preedit and its undo) and the level card (a drag of its
// slider) stay for as long as the page does and take each new value in place; the level card is
// made again only for another language. Appearing asks for the editor's focus once. Main thread
// only.

namespace kestrune {

class OnboardingPageContent;

void voiceTestContent(OnboardingPageContent& page);

}  // namespace kestrune
