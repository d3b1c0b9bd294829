#pragma once

#include <QIcon>

// A program icon drawn at whatever size is asked for, for systems whose icon theme has none.
QIcon DrawnExecutableIcon();
