#!/usr/bin/env python3
"""scripts/check-layers on a copy of the sources and of the build's link graph, each case with
one violation planted: the check must name it, and pass the untouched copy.

Usage: tst_check_layers.py SOURCE_ROOT BUILD_FOLDER
"""
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE_ROOT = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2]
BUILD_FOLDER = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else SOURCE_ROOT / "build" / "test"
CHECK = SOURCE_ROOT / "scripts" / "check-layers"
FOLDERS = ["platform", "model", "devices", "view", "report", "app"]


def plant(path, line):
    """Puts line after a source file's first include, or at the end of the link graph."""
    lines = path.read_text(encoding="utf-8").splitlines(keepends=True)
    at = next((i + 1 for i, text in enumerate(lines) if text.startswith("#include")), len(lines))
    lines.insert(at, line + "\n")
    path.write_text("".join(lines), encoding="utf-8")


# (case, file to change or "link-graph", line to add, what the check must say)
CASES = [
    ("device file includes a box", "devices/DeviceLinks.cpp", "#include <QMessageBox>",
     "devices/DeviceLinks.cpp:2: devices is widget-free but includes a Qt Widgets header"),
    ("model header includes a widget by its module", "model/MainWindowLink.h", "#include <QtWidgets/QWidget>",
     "model/MainWindowLink.h:6: model is widget-free but includes a Qt Widgets header"),
    ("platform core includes the application", "platform/Wait.cpp", "#include <QApplication>",
     "platform/Wait.cpp:2: platform is widget-free but includes a Qt Widgets header"),
    ("penetrogram includes a printer (built on widgets)", "view/penetro/PenetroCalc.cpp", "#include <QPrinter>",
     "view/penetro/PenetroCalc.cpp:2: view/penetro is widget-free but includes a Qt Widgets header"),
    ("model includes a layer above", "model/JobFile.cpp", '#include "devices/DeviceLinks.h"',
     "model/JobFile.cpp:2: model may not include devices"),
    ("device file includes the box seam", "devices/GpsLink.cpp", '#include "platform/ui/Dialogs.h"',
     "devices/GpsLink.cpp:2: devices may not include platform/ui"),
    ("platform core includes its ui", "platform/Guard.cpp", '#include "platform/ui/ErrorBox.h"',
     "platform/Guard.cpp:2: platform may not include platform/ui"),
    ("devices link Qt Widgets", "link-graph", "link strativore_devices Qt6::Widgets",
     "devices is widget-free but links Qt6::Widgets: strativore_devices -> Qt6::Widgets"),
    ("model links the platform's ui", "link-graph", "link strativore_model strativore_platform_ui",
     "model may not link platform/ui: strativore_model -> strativore_platform_ui"),
    ("penetrogram reaches widgets through the printer module", "link-graph", "link strativore_view_penetro Qt6::PrintSupport",
     "view/penetro is widget-free but links Qt6::Widgets: strativore_view_penetro -> Qt6::PrintSupport -> Qt6::Widgets"),
    ("platform core reaches widgets through a library it links", "link-graph", "link strativore_platform strativore_resources\n"
     "link strativore_resources Qt6::Widgets",
     "platform is widget-free but links Qt6::Widgets: strativore_platform -> strativore_resources -> Qt6::Widgets"),
]


class CheckLayers(unittest.TestCase):
    def copy(self):
        """A copy of the sources and of the link graph; returns (source root, build folder)."""
        tmp = pathlib.Path(tempfile.mkdtemp(prefix="check-layers-"))
        self.addCleanup(shutil.rmtree, tmp)
        for folder in FOLDERS:
            shutil.copytree(SOURCE_ROOT / folder, tmp / "src" / folder)
        (tmp / "build").mkdir()
        shutil.copy(BUILD_FOLDER / "link-graph.txt", tmp / "build")
        return tmp / "src", tmp / "build"

    def run_check(self, src, build):
        result = subprocess.run([sys.executable, str(CHECK), str(src), str(build)],
                                capture_output=True, text=True, timeout=60)
        return result.returncode, result.stdout + result.stderr

    def test_untouched_copy_passes(self):
        code, out = self.run_check(*self.copy())
        self.assertEqual(code, 0, out)

    def test_planted_violation_is_named(self):
        for name, where, line, expected in CASES:
            with self.subTest(name):
                src, build = self.copy()
                plant(build / "link-graph.txt" if where == "link-graph" else src / where, line)
                code, out = self.run_check(src, build)
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)

    def test_graph_holds_private_links(self):
        # The widget check follows PRIVATE links too: a static library passes them on to the
        # program that links it.
        graph = (BUILD_FOLDER / "link-graph.txt").read_text(encoding="utf-8").splitlines()
        for link in ["link strativore_devices ZLIB::ZLIB", "link strativore_report Qt6::PrintSupport",
                     "link Qt6::PrintSupport Qt6::Widgets"]:
            self.assertIn(link, graph)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
