// What a staff split leaves on the rests of a thinned staff: slurs whose ends now sit on rests,
// and articulations that do not belong on rests. Both work on the staff of the region's start
// slot over its measures, in the layers the host shows. A false result says a write failed.
#pragma once

class FCArticulation;
class FCMusicRegion;
class FCNoteEntry;
class FCSmartShape;
class FCSmartShapeSegment;

// Moves each slur end that sits on a rest to the nearest note entry of its layer (after the
// rest for the left end, before it for the right end); a slur left spanning nothing is deleted.
[[nodiscard]] bool MoveSlurEndsOffRests(const FCMusicRegion& region);
// Attaches the segment's end to the new entry; the new entry must lie in a loaded frame, which
// the caller saves.
[[nodiscard]] bool MoveShapeEnd(FCNoteEntry* oldEntry, FCNoteEntry* newEntry, FCSmartShape* shape,
                                FCSmartShapeSegment* segment);
[[nodiscard]] bool RemoveRestArticulations(const FCMusicRegion& region);
// Fermatas and the other kinds that a copyist writes on rests.
bool StaysOnRest(FCArticulation* articulation);

// For an entry about to be erased: each entry-attached shape with an end on it moves that end
// to the replacement, or is deleted when there is none or both ends would meet.
[[nodiscard]] bool RehomeEntryShapes(FCNoteEntry* entry, FCNoteEntry* replacement);
