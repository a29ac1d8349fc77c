// Secret edits show each typed character as "*", whatever the style's own
// password character is.
#pragma once

class QLineEdit;

void ShowTypedAsStars(QLineEdit& edit);
