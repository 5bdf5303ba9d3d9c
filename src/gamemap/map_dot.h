#pragma once

#include <string>

class OutputSink;
struct MapLayout;
struct RoomModel;

// The map as Graphviz DOT with every node pinned where the layout puts it,
// in points, for `neato -n2`: each level a panel of its own, left to right
// from the lowest, named ("level +1") when there are several; each room
// labelled as the room graph labels it, with its ways up and down marked.
// An exit that agrees both ways with the cells of its rooms is a plain
// line (up and down ones only the marks); any other is dashed, with an
// arrowhead when it goes one way and its direction at the start where the
// line does not show it. The title is the inside of a DOT string.
void write_map_dot(OutputSink& out, const RoomModel& rooms, const MapLayout& layout, const std::string& title);
