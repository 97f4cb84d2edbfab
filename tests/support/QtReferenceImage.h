#pragma once

// Reference images: a render compared with a reviewed PNG committed beside its test, within a
// tolerance that absorbs rasterising noise but not a moved edge. With LUMARO_REGENERATE_GOLDEN
// set the test writes the reference instead of comparing, as golden files do
// (scripts/refresh-render-references.sh); the new images are reviewed in the diff like code.

#include <QImage>
#include <filesystem>

namespace lumaro::test {

// A pixel differs when one of its channels (alpha included) differs by more than
// `channelTolerance`; an image matches when it has the reference's size and at most
// `differingPixelFraction` of its pixels differ.
struct ImageTolerance {
  int channelTolerance = 0;
  double differingPixelFraction = 0;
};

// The tolerance of the view renders: any pixel may be off by a shade (blending rounds apart on
// other processors), and one in ten thousand by more; an edge moved by a pixel is far more.
inline constexpr ImageTolerance kRenderTolerance{.channelTolerance = 24,
                                                 .differingPixelFraction = 0.0001};

struct ImageComparison {
  bool sizesMatch = false;
  long differingPixels = 0;
  long pixels = 0;
  int largestChannelDifference = 0;
  // The reference dimmed, with each differing pixel in red; null when the sizes differ.
  QImage differences;

  bool within(const ImageTolerance& tolerance) const;
};

ImageComparison compareImages(const QImage& actual, const QImage& reference, int channelTolerance);

// Compares `image` with the PNG at `referencePath` (relative to the source root). The render is
// also written to `renderFolder` under the reference's file name, for review, and on a mismatch
// the map of its differences beside it as <name>-differences.png.
void expectMatchesReferenceImage(const QImage& image, const std::filesystem::path& referencePath,
                                 const std::filesystem::path& renderFolder,
                                 const ImageTolerance& tolerance = kRenderTolerance);

}  // namespace lumaro::test
