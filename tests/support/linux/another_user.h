// Files of another user for tests of what the program refuses to trust: a file or folder is given
// to the account "nobody". Only a privileged user can give a file away; a test that needs it says
// so and is skipped for anyone else.
//
//     if (! test::give_to_another_user (folder))
//         GTEST_SKIP() << test::ANOTHER_USER_NEEDS;
#pragma once

#include <juce_core/juce_core.h>

#include <pwd.h>
#include <unistd.h>

namespace sonvella::test
{
inline constexpr const char* ANOTHER_USER_NEEDS = "giving a file to another user (nobody) needs a privileged user";

// Makes `file` (not a link it may be) belong to "nobody"; false when that could not be done.
inline bool give_to_another_user (const juce::File& file)
{
    const auto* nobody = ::getpwnam ("nobody");
    return nobody != nullptr && nobody->pw_uid != ::geteuid()
        && ::lchown (file.getFullPathName().toRawUTF8(), nobody->pw_uid, nobody->pw_gid) == 0;
}
} // namespace sonvella::test
