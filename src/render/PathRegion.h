// The pixels a path covers as a region, taken at pixel centres as the painter fills: a pixel
// belongs to it when its centre lies inside the path by the fill rule. (A region made from the
// path's rounded polygon samples pixel corners instead, half a pixel up and left.)
#pragma once

#include <QPainterPath>
#include <QRegion>

namespace vellumor {

QRegion PathRegionAtPixelCentres(const QPainterPath& path, Qt::FillRule rule);

}  // namespace vellumor
