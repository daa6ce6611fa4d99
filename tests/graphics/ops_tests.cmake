# Tests of canvas text and the graphics instructions.
