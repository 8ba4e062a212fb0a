"""The acceptance matrix: user actions x plant states x moments, and what each cell checks afterwards.

A cell starts the program with refreshing on and logging on, brings the plant into its state, waits for
its moment (read from the simulator's transcript as it grows), lets the action's first effective key or
click land there, puts the plant back, and then judges from outside only:
- the program still takes input (the "Programm" menu opens within 1.5 s of Alt+P), or, after "Ja", the
  process has ended within 1 s of the key;
- no message box beyond those the plant state explains, and refreshing still on;
- after the program has ended: every log row whole and as many as the transcript shows completed cycles,
  the settings file the old one or the new one, the transcript's messages all well formed."""

import subprocess
import time

from rig import (DIALOG_TITLES, TWIPS, CellFailure, MomentMissed, Rig, wait_until)

MENU_LIMIT = 1.5   # seconds from Alt+P to the open menu
QUIT_LIMIT = 1.0   # seconds from "Ja" to the process's end
SEND_LEAD = 0.3    # a cycle's sending starts up to this long before its first message is complete
CYCLE_TAIL = 0.3   # the program is still reading the last answer and writing the row this long after it left
PLANT_LOG_LIMIT = 10  # seconds the plant may take to log an exchange the program has finished: a hang guard

# Double-click targets on the main window, in twips: a panel's empty part, and the refresh indicator.
PANEL_SPOT = {"heater": (1340, 3340), "controller": (11140, 3460), "storage": (5890, 3780)}
INDICATOR_SPOT = (12360, 250)
# Access keys in "Hardware".
HARDWARE_KEY = {"heater": "h", "controller": "r", "storage": "s"}
# Tab stops before the first button or option of each dialog's keyboard order (its fields, and in the
# controller dialog the two type boxes between them), with the advanced settings hidden.
FIELD_STOPS = {"heater": 9, "controller": 4, "storage": 2}
# What each dialog reads: the module's prefix and its parameters in order, and the keyboard order from
# its first control with the advanced settings hidden, as the index of the field at each stop (None for
# the controller's type boxes).
READS = {
    "heater": ("1: ", ("gluehzeit", "zuendzeit", "zuendstufe", "zuendtemp", "brennstufe", "brenntemp",
                       "einwurfzeit", "pellets", "restarttemp", "vref")),
    "controller": ("2: ", ("kfaktor", "hysterese", "vref", "reglertyp")),
    "storage": ("1: ", ("minkesseltemp", "maxkesseltemp")),
}
FIELD_ORDER = {"heater": tuple(range(9)), "controller": (None, 0, None, 1), "storage": (0, 1)}

STATES = ("answering", "silent", "hungup", "late")
MOMENTS = ("between", "mid", "retry")

# Cells that cannot happen, and why.
LEFT_OUT_MOMENTS = {
    ("answering", "retry"): "an answering plant misses no answer, so no query is retried",
    ("late", "retry"): "a 900 ms late answer still arrives within the program's wait, so no query is retried",
    ("hungup", "mid"): "once the device is gone, the cut exchange and its retries fail within about 0.1 s "
                       "and end the cycle with its modal message box: no input can land inside them",
    ("hungup", "retry"): "as mid-exchange: the six retries against a vanished device take about 0.1 s",
}
TEN_TIMES_NOTE = ("ten openings in a row span many cycles, so they meet every moment; they run against the "
                  "answering plant, where each reading pass takes a few seconds (against a silent, late or "
                  "vanished plant a pass takes 6 to 12 s, which the single openings cover)")


class Context:
    """One run of a cell: the rig, what happened, and what the cell allows."""

    def __init__(self, rig, state, moment):
        self.rig = rig
        self.state = state
        self.moment = moment
        self.failures = []
        self.trigger_time = None
        self.boxes = 0            # message boxes that the cell's user answered
        self.box_allowance = 0
        self.refresh_may_stop = False
        self.ended = False        # the program ended through the cell's own "Ja"
        self.quit_asked = None    # when the last "Wirklich beenden" was asked for
        self.moment_index = None  # the transcript event the moment was taken from
        self.question = None      # the open "Wirklich beenden", which only the quit actions answer
        self.toggle_time = None
        self.expected_settings = {"COMPort": {"1"}, "AkInterval": {str(rig.interval)}, "Logging": {"True"}}

    def fail(self, text):
        self.failures.append(text)

    # Boxes -----------------------------------------------------------------------------------------------

    def answer_boxes(self, settle=0.0):
        """Answers the message boxes on screen, the topmost first, with Space on its focused button,
        waiting `settle` seconds for more to come; returns how many closed. A box that does not close
        (one under another that is modal) is left after a few tries."""
        answered = 0
        tries = 0
        deadline = time.monotonic() + settle
        while tries < 12:
            boxes = [b for b in self.rig.of_kind("box") if b["id"] != self.question]
            if not boxes:
                if time.monotonic() >= deadline:
                    break
                time.sleep(0.1)
                continue
            tries += 1
            self.rig.screenshot(f"box-{self.boxes + 1}.png")
            box = boxes[0]  # xwininfo lists the top of the stack first
            self.rig.keys(box["id"], "space")
            if wait_until(lambda: box["id"] not in [w["id"] for w in self.rig.of_kind("box")], 3):
                answered += 1
                self.boxes += 1
        return answered

    def wait_window(self, kind, timeout):
        """Waits for a window of that kind, answering the message boxes that come first."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            found = self.rig.of_kind(kind)
            if found:
                return found[0]
            if self.rig.of_kind("box"):
                self.answer_boxes()
            time.sleep(0.03)
        return None

    def wait_gone(self, window, timeout):
        return wait_until(lambda: window not in [w["id"] for w in self.rig.windows()], timeout)

    # The moment ------------------------------------------------------------------------------------------

    def trigger(self, send):
        """Waits for the cell's moment, then runs `send` (which returns the time its key or click went
        out) and keeps that time for the check of the moment."""
        arrive(self)
        self.trigger_time = send()
        return self.trigger_time


# Plant states and their moments ----------------------------------------------------------------------------

def wait_event(ctx, start, kind, text, timeout):
    t = ctx.rig.transcript
    found = wait_until(lambda: t.read() is not None and t.find(start, kind, text), timeout, 0.005)
    if found is None:
        raise CellFailure(f"no {kind} {text!r} in the transcript within {timeout} s")
    return found


def wait_cycle_end(ctx, timeout=None):
    t = ctx.rig.transcript
    t.read()
    start = len(t.events)
    timeout = timeout or ctx.rig.interval * 2 + 6
    found = wait_until(lambda: t.read() is not None and t.completed_cycles(start), timeout, 0.005)
    if not found:
        raise CellFailure(f"no polling cycle completed within {timeout} s")
    return found[0]


def ready(ctx):
    """Before the moment: states whose moment needs the user first."""
    if ctx.state != "hungup":
        return
    # The device vanishes in the middle of a cycle: the cycle ends with its message and switches
    # refreshing off. The user answers it and switches refreshing on again; the device stays gone until
    # the action is over.
    t = ctx.rig.transcript
    t.read()
    wait_event(ctx, len(t.events), "RX", "1: tempbrenner", ctx.rig.interval + 5)
    ctx.rig.plant("hangup")
    box = ctx.rig.wait_window("box", 10)
    if not box:
        raise CellFailure("no message when the device vanished mid-cycle")
    ctx.rig.keys(box["id"], "space")
    if not wait_until(lambda: not ctx.rig.of_kind("box"), 3):
        raise CellFailure("the message of the vanished device did not close on Space")
    ctx.rig.keys(ctx.rig.main, "alt+h", "a")
    ctx.toggle_time = time.monotonic()
    if not wait_until(ctx.rig.refreshing, 3):
        raise CellFailure("refreshing did not switch on again after the device vanished")
    ctx.refresh_may_stop = True
    ctx.box_allowance = 1  # a tick that finds the device gone says so and switches refreshing off


def arrive(ctx):
    """Waits for the moment itself."""
    if ctx.state == "hungup":
        return  # between cycles: refreshing was just switched on; the first tick is an interval away
    ctx.moment_index = wait_cycle_end(ctx)
    time.sleep(CYCLE_TAIL)
    if ctx.state == "silent":
        ctx.rig.plant("silent all")
    elif ctx.state == "late":
        ctx.rig.plant("late 900")
    if ctx.moment == "between":
        return
    first = wait_event(ctx, ctx.moment_index, "RX", "1: tempbrenner", ctx.rig.interval + 5)
    ctx.moment_index = first
    if ctx.moment == "retry":
        ctx.moment_index = wait_event(ctx, first + 1, "RX", "1: tempbrenner", 5)


def verify_moment(ctx):
    """The action's key landed in its moment; raises MomentMissed otherwise (the cell is run again)."""
    t = ctx.rig.transcript
    t.read()
    when = ctx.trigger_time
    if ctx.state == "hungup":
        if when - ctx.toggle_time > ctx.rig.interval - SEND_LEAD:
            raise MomentMissed("the action came after the first tick")
        return
    at = t.events[ctx.moment_index][0]
    if when < at:
        raise MomentMissed("the action came before its moment")
    if ctx.moment == "between":
        nxt = t.find(ctx.moment_index + 1, "RX", "1: tempbrenner")
        if nxt is not None and when > t.events[nxt][0] - SEND_LEAD:
            raise MomentMissed("the action came after the next cycle had begun")
    elif ctx.moment == "mid" and ctx.state != "silent":
        end = t.completed_cycles(ctx.moment_index)
        if end and when > t.events[end[0]][0]:
            raise MomentMissed("the action came after the cycle had ended")
    else:
        nxt = t.find(ctx.moment_index + 1, "RX", "1: tempbrenner")
        if nxt is not None and when > t.events[nxt][0]:
            raise MomentMissed("the action came after the next attempt had begun")


def restore_plant(ctx):
    if ctx.state == "silent":
        ctx.rig.plant("silent off")
    elif ctx.state == "late":
        ctx.rig.plant("late 0")
    elif ctx.state == "hungup":
        ctx.rig.plant("reopen")


# Actions ---------------------------------------------------------------------------------------------------

def from_menu(ctx, menu_key, item_key):
    """Opens a menu of the main window, then, at the moment, picks the item by its access key."""
    rig = ctx.rig
    rig.keys(rig.main, menu_key)
    if not wait_until(lambda: rig.of_kind("menu"), 3):
        raise CellFailure(f"the menu did not open on {menu_key}")
    return ctx.trigger(lambda: rig.keys(rig.main, item_key))


def reading_time(ctx):
    """A user reads the question before answering; long enough for a tick to fall due meanwhile."""
    return ctx.rig.interval + 0.5


def quit_question(ctx):
    """Asks to quit and reads the question; returns the boxes that came up over it meanwhile."""
    ctx.quit_asked = from_menu(ctx, "alt+p", "b")
    box = ctx.rig.wait_window("box", 5)
    if not box:
        raise CellFailure('"Wirklich beenden" did not appear')
    ctx.question = box["id"]
    time.sleep(reading_time(ctx))
    return [b for b in ctx.rig.of_kind("box") if b["id"] != ctx.question]


def over_question(boxes):
    return f' ({len(boxes)} message box(es) came up over "Wirklich beenden" while it was open)' if boxes else ""


def act_quit_yes(ctx):
    rig = ctx.rig
    over = quit_question(ctx)
    sent = rig.keys(ctx.question, "space")
    ended = wait_until(lambda: not rig.alive(), QUIT_LIMIT + 15, 0.01)
    took = time.monotonic() - sent
    ctx.ended = True
    if ended and took <= QUIT_LIMIT:
        return
    rig.screenshot("after-ja.png")
    if ended:
        ctx.fail(f'ended {took:.2f} s after "Ja", more than {QUIT_LIMIT} s{over_question(over)}')
        return
    ctx.fail(f'still running 15 s after "Ja"{over_question(over)}')
    # The user answers what came up and then the question once more.
    ctx.answer_boxes()
    if ctx.question in [w["id"] for w in rig.of_kind("box")]:
        rig.keys(ctx.question, "space")
    wait_until(lambda: not rig.alive(), 15)


def act_quit_no(ctx):
    rig = ctx.rig
    over = quit_question(ctx)
    rig.keys(ctx.question, "Escape")
    if not ctx.wait_gone(ctx.question, 3):
        ctx.fail(f'"Wirklich beenden" did not close on Escape ("Nein"){over_question(over)}')
        ctx.answer_boxes()
        rig.keys(ctx.question, "Escape")
        ctx.wait_gone(ctx.question, 10)
    ctx.question = None


def open_dialog(ctx, which, how, at_moment=True):
    """Opens a module dialog from "Hardware" or by a double-click on its panel, at the cell's moment or
    at once."""
    rig = ctx.rig
    if how == "menu":
        if at_moment:
            from_menu(ctx, "alt+h", HARDWARE_KEY[which])
        else:
            rig.keys(rig.main, "alt+h", HARDWARE_KEY[which])
    else:
        x, y = PANEL_SPOT[which]
        if at_moment:
            ctx.trigger(lambda: rig.double_click_twips(x, y))
        else:
            rig.double_click_twips(x, y)
    # A reading pass against a plant that does not answer ends with its message before the dialog shows.
    dialog = ctx.wait_window(DIALOG_TITLES[which], 30)
    if not dialog:
        raise CellFailure(f"{DIALOG_TITLES[which]} did not open ({how})")
    return dialog


def close_dialog(ctx, dialog, how):
    """Closes a module dialog with "Abbrechen" or its close box."""
    rig = ctx.rig
    if how == "cancel":
        rig.click(dialog["id"], (2160 + 1935 // 2) // TWIPS, dialog["height"] - (120 + 495 // 2) // TWIPS)
    else:
        rig.close_window(dialog["id"])
    if not ctx.wait_gone(dialog["id"], 10):
        raise CellFailure(f"{dialog['name']} did not close ({'Abbrechen' if how == 'cancel' else 'close box'})")


def act_dialog(which, how):
    def act(ctx):
        dialog = open_dialog(ctx, which, how)
        close_dialog(ctx, dialog, "cancel" if how == "menu" else "closebox")
    return act


def act_dialog_ten_times(which):
    """Ten openings in a row, menu and double-click by turns, the first at the moment: each opening reads
    every parameter from the module and shows what the module answered."""
    def act(ctx):
        wrong = []
        for n in range(10):
            how = "menu" if n % 2 == 0 else "click"
            t = ctx.rig.transcript
            t.read()
            start = len(t.events)
            dialog = open_dialog(ctx, which, how, at_moment=n == 0)
            problem = shown_as_read(ctx, which, dialog, start)
            if problem:
                wrong.append(f"opening {n + 1} ({how}): {problem}")
                ctx.rig.screenshot(f"opening-{n + 1}.png")
            close_dialog(ctx, dialog, "cancel" if how == "menu" else "closebox")
            if ctx.rig.of_kind("box"):
                raise CellFailure(f"a message box appeared at opening {n + 1} of 10")
        if wrong:
            ctx.fail(f"{len(wrong)} of 10 openings did not show what the module answered: " + "; ".join(wrong))
    return act


def read_answers(ctx, which, start):
    """The answers to the dialog's read requests since `start`, one per parameter in order (None for
    one not yet answered): of each parameter the last request, as a failed request is repeated."""
    prefix, tags = READS[which]
    t = ctx.rig.transcript
    t.read()
    answers = [None] * len(tags)
    for i in range(start, len(t.events)):
        kind, text = t.events[i][1:]
        for k, tag in enumerate(tags):
            if kind == "RX" and text == f"{prefix}{tag} ?":
                a = t.answer_of(i)
                answers[k] = t.events[a][2].removesuffix("\\r") if a is not None else None
    return answers


def cycles_begun(ctx, since):
    """The polling cycles that have begun since the transcript event `since`."""
    return [e for e in ctx.rig.transcript.events[since:] if e[1:] == ("RX", "1: tempbrenner")]


def shown_as_read(ctx, which, dialog, start):
    """None when the dialog, opened at transcript event `start`, read every parameter and shows each
    answer in its field; else what is wrong. Ticks are dropped while a dialog waits for the port or
    reads, so a second cycle begun after the dialog came up without its reads means it never reads.
    The fields are read from outside through the X primary selection: End and Shift+Home select a
    field's text, which the program then offers as the selection."""
    t = ctx.rig.transcript
    t.read()
    shown_at = len(t.events)
    done = wait_until(lambda: (None not in read_answers(ctx, which, start)
                               and not ctx.rig.of_kind("Fortschritt"))
                      or len(cycles_begun(ctx, shown_at)) >= 2, 30, 0.02)
    answers = read_answers(ctx, which, start)
    if None in answers:
        missing = [tag for tag, a in zip(READS[which][1], answers) if a is None]
        return (f"no answered read request for {', '.join(missing)}"
                + (" while polling went on" if done else " within 30 s"))
    for stop, field in enumerate(FIELD_ORDER[which]):
        if stop:
            ctx.rig.keys(dialog["id"], "Tab")
        if field is None:
            continue
        text = field_text(ctx.rig, dialog["id"])
        if text != answers[field]:
            return f"field {field} ({READS[which][1][field]}) shows {text!r}, the module answered {answers[field]!r}"
    return None


EMPTY_SELECTION = "(nothing selected)"


def field_text(rig, window):
    """The text of the focused field: xclip first holds the primary selection with a placeholder, and
    loses it when the program takes the selection; a field without text selects nothing."""
    owner = subprocess.Popen(["xclip", "-selection", "primary", "-quiet"], stdin=subprocess.PIPE,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=rig.env)
    try:
        owner.stdin.write(EMPTY_SELECTION.encode())
        owner.stdin.close()
        def selection():
            return rig._run("xclip", "-selection", "primary", "-o").stdout
        if not wait_until(lambda: selection() == EMPTY_SELECTION, 5):
            raise CellFailure("xclip did not take the primary selection")
        rig.keys(window, "End", "shift+Home")
        wait_until(lambda: owner.poll() is not None, 5)
        return selection() if owner.poll() is not None else ""
    finally:
        if owner.poll() is None:
            owner.kill()
        owner.wait()


def open_settings(ctx):
    rig = ctx.rig
    ctx.trigger(lambda: rig.keys(rig.main, "alt+e"))
    dialog = ctx.wait_window("Einstellungen", 10)
    if not dialog:
        raise CellFailure("Einstellungen did not open")
    return dialog


def still_open(ctx, dialog, after):
    """The dialog is still there after Enter; a message box meanwhile is answered and counted."""
    time.sleep(0.4)
    ctx.answer_boxes()
    if dialog["id"] not in [w["id"] for w in ctx.rig.windows()]:
        raise CellFailure(f"{dialog['name']} closed on Enter in {after}")


def act_settings(enter):
    """Port typed as COM1, interval 3, then Tab to OK and Space; with `enter`, Enter in each field
    first, which must change nothing. The saved file must then hold the new interval."""
    def act(ctx):
        rig = ctx.rig
        ctx.expected_settings["AkInterval"] = {"3"}
        dialog = open_settings(ctx)
        w = dialog["id"]
        rig.keys(w, "ctrl+a", "C", "O", "M", "1")
        if enter:
            rig.keys(w, "Return")
            still_open(ctx, dialog, "the port field")
        rig.keys(w, "Tab", "ctrl+a", "3")
        if enter:
            rig.keys(w, "Return")
            still_open(ctx, dialog, "the interval field")
        rig.keys(w, "Tab", "Tab", "space")
        if not ctx.wait_gone(w, 5):
            raise CellFailure("Einstellungen did not close on Space on OK")
    return act


def act_module_enter(which):
    """Enter in each field of a module dialog: nothing is sent, nothing closes."""
    def act(ctx):
        rig = ctx.rig
        dialog = open_dialog(ctx, which, "menu")
        t = rig.transcript
        t.read()
        start = len(t.events)
        for stop in range(FIELD_STOPS[which]):
            rig.keys(dialog["id"], "End", "Return")
            still_open(ctx, dialog, f"stop {stop + 1} of the keyboard order")
            rig.keys(dialog["id"], "Tab")
        t.read()
        writes = [e for e in t.events[start:] if e[1] == "RX" and not e[2].endswith("?")
                  and not e[2].startswith(("1: temp", "2: temp"))]
        if writes:
            raise CellFailure(f"Enter sent to the module: {writes[0][2]!r}")
        close_dialog(ctx, dialog, "cancel")
    return act


def act_toggle(ctx):
    rig = ctx.rig
    from_menu(ctx, "alt+h", "a")
    if not wait_until(lambda: not rig.refreshing(), MENU_LIMIT):
        raise CellFailure('"Aktualisieren" did not switch refreshing off')
    x, y = INDICATOR_SPOT
    rig.double_click_twips(x, y)
    if not wait_until(rig.refreshing, MENU_LIMIT):
        raise CellFailure("a double-click on the indicator did not switch refreshing on")


def act_chart(ctx):
    rig = ctx.rig
    from_menu(ctx, "alt+p", "t")
    chart = ctx.wait_window("Temperaturverlauf", 5)
    if not chart:
        raise CellFailure("Temperaturverlauf did not open")
    rig.close_window(chart["id"])
    if not ctx.wait_gone(chart["id"], 5):
        raise CellFailure("Temperaturverlauf did not close on its close box")


ACTIONS = {
    "quit-yes": act_quit_yes,
    "quit-no": act_quit_no,
    **{f"{w}-{how}": act_dialog(w, how) for w in ("heater", "controller", "storage") for how in ("menu", "click")},
    "settings-space": act_settings(enter=False),
    "settings-enter": act_settings(enter=True),
    **{f"{w}-enter": act_module_enter(w) for w in ("heater", "controller", "storage")},
    "toggle": act_toggle,
    "chart": act_chart,
}
TEN_TIMES = {f"{w}-ten-times": act_dialog_ten_times(w) for w in ("heater", "controller", "storage")}
# Actions that meet a reading pass against a plant that does not answer: its message is expected.
READING_PASS = {"heater-menu", "heater-click", "controller-menu", "controller-click", "storage-menu",
                "storage-click", "heater-enter", "controller-enter", "storage-enter"}


def cells():
    """(name, action, state, moment) of every cell that runs."""
    out = []
    for state in STATES:
        for moment in MOMENTS:
            if (state, moment) in LEFT_OUT_MOMENTS:
                continue
            for action in ACTIONS:
                out.append((f"{action}.{state}.{moment}", action, state, moment))
    for action in TEN_TIMES:
        out.append((f"{action}.answering.between", action, "answering", "between"))
    return out


def left_out():
    """(cells, reason) of the cells that cannot happen."""
    out = [(f"*.{s}.{m}", why) for (s, m), why in LEFT_OUT_MOMENTS.items()]
    for action in TEN_TIMES:
        others = [f"{action}.{s}.{m}" for s in STATES for m in MOMENTS
                  if (s, m) != ("answering", "between") and (s, m) not in LEFT_OUT_MOMENTS]
        out.append((", ".join(others), TEN_TIMES_NOTE))
    return out


def play(rig, action, state, moment):
    """One run of a cell; returns its failures (empty when it passed)."""
    ctx = Context(rig, state, moment)
    rig.start()
    rig.keys(rig.main, "alt+h", "a")
    if not wait_until(rig.refreshing, 5):
        raise CellFailure("refreshing did not switch on")
    wait_cycle_end(ctx)
    ready(ctx)
    if state == "silent" and moment == "between" and action in READING_PASS:
        ctx.box_allowance = 1  # "Fehler beim Lesen ...": the pass got no answer
    run = {**ACTIONS, **TEN_TIMES}[action]
    try:
        run(ctx)
    except CellFailure as e:
        ctx.fail(str(e))
        rig.screenshot("action-failed.png")
        if ctx.trigger_time is None:
            raise
    restore_plant(ctx)
    if ctx.trigger_time is not None:
        verify_moment(ctx)
    if not ctx.ended:
        try:
            after_action(ctx)
            if rig.alive():
                teardown(ctx)
        except CellFailure as e:
            ctx.fail(str(e))
    judge_files(ctx)
    return ctx.failures


def after_action(ctx):
    rig = ctx.rig
    ctx.answer_boxes(settle=0.5)
    if ctx.boxes > ctx.box_allowance:
        ctx.fail(f"{ctx.boxes} message box(es) appeared, {ctx.box_allowance} expected (see box-*.png)")
    if not rig.refreshing():
        if not ctx.refresh_may_stop:
            ctx.fail("refreshing was switched off")
        rig.keys(rig.main, "alt+h", "a")
    try:
        rig.menu_opens(MENU_LIMIT)
    except CellFailure as e:
        ctx.fail(str(e))
        ctx.answer_boxes()
    try:
        wait_cycle_end(ctx)
    except CellFailure as e:
        ctx.fail(f"refreshing did not go on: {e}")


def teardown(ctx):
    """Ends the program the user's way, so that it saves its settings."""
    rig = ctx.rig
    for _ in range(3):
        ctx.answer_boxes()
        rig.keys(rig.main, "alt+p")
        if wait_until(lambda: rig.of_kind("menu"), 3):
            ctx.quit_asked = rig.keys(rig.main, "b")
            box = rig.wait_window("box", 5)
            if box:
                rig.keys(box["id"], "space")
                if wait_until(lambda: not rig.alive(), 10, 0.02):
                    return
    ctx.fail('the program did not end on "Beenden" and "Ja" at the end of the cell')


def judge_files(ctx):
    rig = ctx.rig
    if rig.alive():
        rig.stop()
        return
    t = rig.transcript
    t.read()
    try:
        rows = rig.log_rows()
        # The plant may log the answer that completed a cycle after the program has ended: the count
        # waits for it, as long as the plant takes, before it is compared.
        wait_until(lambda: t.read() is not None and len(t.completed_cycles()) >= len(rows), PLANT_LOG_LIMIT)
        cycles = t.completed_cycles()
        allowed = {len(cycles)}
        # A cycle still running when "Wirklich beenden" was asked may stop before its row.
        if cycles and ctx.quit_asked and t.events[cycles[-1]][0] >= ctx.quit_asked - CYCLE_TAIL:
            allowed.add(len(cycles) - 1)
        if len(rows) not in allowed:
            ctx.fail(f"{len(rows)} log rows on disk, {len(cycles)} cycles completed in the transcript")
    except CellFailure as e:
        ctx.fail(str(e))
    try:
        rig.settings_check(ctx.expected_settings)
        saved = open(rig.settings_path, "rb").read().decode("cp1252")
        want = ctx.expected_settings["AkInterval"]
        if len(want) == 1 and f"AkInterval={next(iter(want))}" not in saved:
            ctx.fail(f"the settings file does not hold the interval confirmed with OK ({next(iter(want))})")
    except CellFailure as e:
        ctx.fail(str(e))
    bad = t.malformed()
    if bad:
        ctx.fail(f"{len(bad)} malformed transcript line(s), first {bad[0]!r}")


def run_cell(name, folder, program, modsim, attempts=3):
    """Runs a cell, again when its action missed its moment; returns its failures."""
    action, state, moment = name.split(".")
    interval = 1 if action in TEN_TIMES else 2
    missed = ""
    for _ in range(attempts):
        rig = Rig(folder, program, modsim, interval)
        try:
            return play(rig, action, state, moment)
        except MomentMissed as e:
            missed = str(e)
            print(f"{name}: {missed}; running it again", flush=True)
        except CellFailure as e:
            rig.screenshot("failed.png")
            return [str(e)]
        finally:
            rig.stop()
    return [f"the action missed its moment in {attempts} runs: {missed}"]
