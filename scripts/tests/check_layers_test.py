#!/usr/bin/env python3
"""The layer check on a small fixture tree: clean passes, each kind of bad include fails."""
import importlib.util
import os
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("check_layers", os.path.join(HERE, "..", "check-layers.py"))
check_layers = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_layers)

CLEAN = {
    "platform/Currency.h": "#pragma once\n",
    "platform/CurlCommon.h": "#pragma once\n",
    "platform/HttpClient.cpp": '#include "platform/CurlCommon.h"\n',
    "platform/reports/Report.h": '#include "platform/Currency.h"\n',
    "core/Dialogs.cpp": "#include <QMessageBox>\nvoid f() { QMessageBox box; }\n",
    "core/Database.h": '#include "platform/Currency.h"\n#include "platform/reports/Report.h"\n',
    "tables/uMesa.cpp": '#include "core/Database.h"\n#include <QString>\n',
    "registers/uUnidade.cpp": '#include "core/Dialogs.h"\n// QMessageBox is not used here\n',
    "registers/tests/unidade_test.cpp": '#include "testsupport/forms_apoio.h"\n#include "apoio_local.h"\n',
    "registers/tests/apoio_local.h": "#pragma once\n",
    "testsupport/forms_apoio.h": '#include "core/Database.h"\n#include "tables/uMesa.h"\n',
    "app/main.cpp": '#include "tables/uMesa.h"\n#include "registers/uUnidade.h"\n',
}


class LayerCheck(unittest.TestCase):
    def run_on(self, extra):
        with tempfile.TemporaryDirectory() as root:
            for path, text in {**CLEAN, **extra}.items():
                full = os.path.join(root, path)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "w", encoding="utf-8") as fh:
                    fh.write(text)
            return check_layers.check(root)

    def test_clean_tree_passes_and_lists_the_includes(self):
        table, errors = self.run_on({})
        self.assertEqual(errors, [])
        self.assertEqual(table["tables"], {"core": 1})
        self.assertEqual(table["registers (tests)"], {"testsupport": 1})

    def test_each_bad_include_fails(self):
        cases = [
            ("upward", {"core/Database.cpp": '#include "tables/uMesa.h"\n'}, "core/Database.cpp:1: core may not include tables/uMesa.h"),
            ("sideways", {"registers/uProduto.cpp": '#include "tables/uMesa.h"\n'}, "registers may not include tables/uMesa.h"),
            ("reports up to core", {"platform/reports/Output.cpp": '#include "core/Dialogs.h"\n'}, "platform/reports may not include core/Dialogs.h"),
            ("relative path", {"core/x/Y.cpp": '#include "../../tables/uMesa.h"\n'}, "core may not include tables/uMesa.h"),
            ("private header", {"core/Http.cpp": '#include "platform/CurlCommon.h"\n'}, "platform/CurlCommon.h is private to platform/"),
            ("another folder's tests", {"registers/tests/x_test.cpp": '#include "core/tests/ops_apoio.h"\n'}, "belongs to the tests of core/"),
            ("library using testsupport", {"tables/uConta.cpp": '#include "testsupport/forms_apoio.h"\n'}, "tables may not include testsupport/forms_apoio.h"),
            ("message box", {"registers/uProduto.cpp": "void f() { QMessageBox::warning(nullptr, {}, {}); }\n"}, "registers/uProduto.cpp:1: QMessageBox outside the dialog service"),
            ("file dialog include", {"tables/uMesa2.cpp": "#include <QFileDialog>\n"}, "QFileDialog outside the dialog service"),
            ("input dialog in a test", {"registers/tests/x_test.cpp": "auto t = QInputDialog::getText;\n"}, "QInputDialog outside the dialog service"),
        ]
        for name, extra, expected in cases:
            with self.subTest(name):
                _, errors = self.run_on(extra)
                self.assertEqual(len(errors), 1, errors)
                self.assertIn(expected, errors[0])

    def test_main_returns_failure_on_a_bad_tree(self):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "core"))
            with open(os.path.join(root, "core", "A.cpp"), "w") as fh:
                fh.write('#include "fiscal/Emissor.h"\n')
            self.assertEqual(check_layers.main([root]), 1)
            os.remove(os.path.join(root, "core", "A.cpp"))
            self.assertEqual(check_layers.main([root]), 0)


if __name__ == "__main__":
    unittest.main()
