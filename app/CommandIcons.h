#pragma once
// The pictures of the main window's commands and of the test tree's nodes. Each is drawn at
// the size asked for when it is first shown, so the window costs nothing to make and every
// toolbar button gets a picture of the same size.
#include <QIcon>

enum class CommandPicture {
    New, Open, Save, Print, Preview, ExportPdf, Archive, Acquisition, Exit, ExtractImpulses, UpdateOsd,
    // Test tree nodes: result not determined, not accepted, accepted.
    NodeUndetermined, NodeRejected, NodeAccepted
};

QIcon CommandIcon(CommandPicture picture);
