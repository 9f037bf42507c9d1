#pragma once

namespace halvex::ControlMessage
{
/** The fixed texts a parameter-bound control sends through its action broadcaster after it has
    changed its own flags. They carry no payload: the receiver reads the flags of its controls. */
inline constexpr const char* lockParameterUpdate = "LockParameterUpdate";
inline constexpr const char* lockParameterAll = "LockParameterAll";
inline constexpr const char* unlockParameterAll = "unLockParameterAll";
inline constexpr const char* lockRandomUpdate = "LockRandomUpdate";
inline constexpr const char* lockRandomAll = "LockRandomAll";
inline constexpr const char* unlockRandomAll = "unLockRandomAll";
inline constexpr const char* midiLearning = "midiLearning";
inline constexpr const char* midiLearnCancel = "midiLearnCancel";
inline constexpr const char* removeMidiLearned = "removeMidiLearned";
} // namespace halvex::ControlMessage
