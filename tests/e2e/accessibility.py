"""Finds the controls of a running program by their accessible names on the
desktop's accessibility bus (AT-SPI), the way a screen reader does. Only reads:
the test acts through the keyboard and the mouse."""

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

from xdesktop import Failure, poll  # noqa: E402


class Control:
    def __init__(self, node):
        self.node = node
        self.role = node.get_role_name()
        self.name = node.get_name() or ""

    def extents(self):
        try:
            r = Atspi.Component.get_extents(self.node, Atspi.CoordType.SCREEN)
        except Exception:  # not a visible component
            return 0, 0, 0, 0
        return r.x, r.y, r.width, r.height

    def center(self):
        x, y, w, h = self.extents()
        return x + w // 2, y + h // 2

    def showing(self):
        states = self.node.get_state_set()
        return states.contains(Atspi.StateType.SHOWING) and self.extents()[2] > 0

    def enabled(self):
        return self.node.get_state_set().contains(Atspi.StateType.ENABLED)

    def focused(self):
        return self.node.get_state_set().contains(Atspi.StateType.FOCUSED)

    def text(self):
        try:
            return Atspi.Text.get_text(self.node, 0, Atspi.Text.get_character_count(self.node))
        except Exception:  # no text
            return None

    def children(self):
        # A child that goes away while the list is read (a completer's popup) is left out.
        nodes = (self.node.get_child_at_index(i) for i in range(self.node.get_child_count()))
        return [Control(node) for node in nodes if node is not None]

    def __repr__(self):
        return "[%s] %r" % (self.role, self.name)


class Program:
    """The accessible tree of one running process."""

    def __init__(self, pid):
        self.pid = pid

    def application(self):
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_process_id() == self.pid:
                return Control(app)
        return None

    def wait_application(self, timeout=30):
        return poll("the program on the accessibility bus", self.application, timeout, interval=0.3)

    def window(self, name):
        """The showing top-level window (frame or dialog) of that name, or None."""
        app = self.application()
        if app is None:
            return None
        for child in app.children():
            if child.name == name and child.showing():
                return child
        return None

    def find(self, within, role, name, showing=True):
        """First control below within of that role and name, depth first."""
        stack = [within]
        while stack:
            node = stack.pop()
            for child in reversed(node.children()):
                if child.role == role and child.name == name and (not showing or child.showing()):
                    return child
                stack.append(child)
        return None

    def wait_find(self, window_name, role, name, timeout=15):
        def found():
            window = self.window(window_name)
            return window and self.find(window, role, name)
        return poll("%s %r in the window %r" % (role, name, window_name), found, timeout, interval=0.2)

    def all(self, within, role):
        found, stack = [], [within]
        while stack:
            node = stack.pop()
            for child in reversed(node.children()):
                if child.role == role:
                    found.append(child)
                stack.append(child)
        return found


def require_bus():
    """Fails unless the accessibility bus can be reached."""
    try:
        Atspi.get_desktop(0).get_child_count()
    except Exception as error:  # the bus itself is missing
        raise Failure("no accessibility bus: %s" % error)
