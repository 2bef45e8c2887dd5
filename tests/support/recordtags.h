// The record type codes that tests build fixtures of and look for. Written out here rather
// than taken from the host or the model, so that a wrong code on either side shows.
#pragma once

#include <cstdint>

// Other records (cmper, inci).
constexpr std::uint32_t MeasureTag = 0x534F4D53;
constexpr std::uint32_t StaffTag = 0x534F4953;
constexpr std::uint32_t SystemStaffTag = 0x534F4975;
constexpr std::uint32_t ExpressionTag = 0x534F4459;
constexpr std::uint32_t ShapeTag = 0x4F085378;
constexpr std::uint32_t MeasureMarkTag = 0x6F744D78;
constexpr std::uint32_t InstrumentTag = 0x6F744F43;
constexpr std::uint32_t PlaybackTag = 0x4F04504C;
constexpr std::uint32_t CompositeTopTag = 0x6F745455;
constexpr std::uint32_t CompositeBottomTag = 0x6F74544C;
constexpr std::uint32_t BeamOptionsTag = 0x6F743431;
constexpr std::uint32_t DocumentOptionsTag = 0x6F744649;
constexpr std::uint32_t ClefTag = 0x67626366;
constexpr std::uint32_t GeneralPrefsTag = 0x70666770;

// Details (two numbers, inci) and cell details (staff, measure, inci).
constexpr std::uint32_t CenterShapeTag = 0x44034378;
constexpr std::uint32_t StaffValueTag = 0x64744C50;
constexpr std::uint32_t FrameHoldTag = 0x53444746;
constexpr std::uint32_t IndependentCellTag = 0x4402464C;

// Entry details (entry number, inci).
constexpr std::uint32_t TupletTag = 0x45035450;
constexpr std::uint32_t ArticulationTag = 0x6564494D;
constexpr std::uint32_t AlterationTag = 0x65644153;
constexpr std::uint32_t EntryMarkTag = 0x65644578;
constexpr std::uint32_t StemModTag = 0x65645354;
constexpr std::uint32_t StartTieTag = 0x45035473;
constexpr std::uint32_t EndTieTag = 0x45035465;
constexpr std::uint32_t AccidentalTag = 0x45024168;
constexpr std::uint32_t NoteheadTag = 0x4502636E;
constexpr std::uint32_t PercussionModTag = 0x65646E43;
constexpr std::uint32_t PerformanceTag = 0x65646163;
constexpr std::uint32_t LyricTag = 0x65644C79;

// Staff positions (staff, measure, measure position).
constexpr std::uint32_t StaffSpecTag = 0x534F5343;
