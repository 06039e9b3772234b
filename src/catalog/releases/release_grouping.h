#pragma once

#include <string>
#include <string_view>

#include "catalog/releases/release_name.h"

namespace velmor::catalog {

// A title reduced for comparison: lower case (ASCII and Cyrillic), "ё" read as "е",
// apostrophes dropped, every other punctuation mark a space, spaces collapsed.
std::string normaliseTitle(std::string_view title);

// Releases with equal keys are variants of one catalog title: the same normalised title
// (the original one when the name gives it, so a Russian and a scene release of one film
// meet), the same year and the same seasons.
std::string groupingKey(const ReleaseName& release);

// The text a variant is shown with: "2160p WEB-DL HDR · Дубляж", and for a part of a
// season "1080p WEB-DL · LostFilm · серии 1–8 из 10".
std::string variantQuality(const ReleaseName& release);

} // namespace velmor::catalog
