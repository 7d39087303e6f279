#pragma once

namespace orvanthe
{

/** The version the application reports and the about window shows. */
inline constexpr const char* appVersion = "1.8.10";
inline constexpr const char* appBuild = "220";

} // namespace orvanthe
