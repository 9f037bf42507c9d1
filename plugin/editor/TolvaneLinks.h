#pragma once

/** The maker's web addresses that the editor opens. Each service page is a redirect on the
    maker's own site, so the links stay valid when an account moves. */
namespace TolvaneLinks
{
inline constexpr const char* website = "https://marrowkind.com";
inline constexpr const char* websiteText = "marrowkind.com";
inline constexpr const char* discord = "https://marrowkind.com/discord";
inline constexpr const char* instagram = "https://marrowkind.com/instagram";
inline constexpr const char* bluesky = "https://marrowkind.com/bluesky";
inline constexpr const char* facebook = "https://marrowkind.com/facebook";
inline constexpr const char* youtube = "https://marrowkind.com/youtube";
} // namespace TolvaneLinks
