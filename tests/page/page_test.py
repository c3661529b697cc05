#!/usr/bin/python3
"""The run's page in a real browser: quarn.exe runs under Wine against the
stand-in, writes its page (-ph) and its report (-pr); Chromium, headless and
without network, opens the page; the test reads the DOM as the browser built
it and a screenshot, and checks them against the run's own records.

  page_test.py SCENARIO     single, station, stopped, markup, live or reports

Exit code 0 when every check passed; the last line is "page test passed" or
"page test failed". Needs QUARN_BUILD_DIR and WINEPREFIX (ctest sets them).
"""

import datetime
import html.parser
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.environ.get("QUARN_BUILD_DIR", os.path.join(ROOT, "build"))
QUARN = os.path.join(BUILD, "bin", "quarn.exe")
SCHEMA = os.path.join(ROOT, "schema", "run-report.schema.json")
SAMPLES = os.path.join(ROOT, "samples", "vpl")
BANNER = "Trevik Product Verification File Generator"
# The step colours of the page's style (s0 to s6), as a screenshot shows them.
STEP_COLOURS = {"load_package": (0x56, 0xB4, 0xE9), "flashing_and_settings": (0x00, 0x72, 0xB2)}

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message, flush=True)
    return condition


def windows(path):
    """The Windows form of a Linux path under Wine (its Z: drive is /)."""
    return "Z:" + path.replace("/", "\\")


def wait_for(what, condition, seconds):
    """Waits until condition() holds; fails the test when it does not in time."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.1)
    raise AssertionError(f"timed out after {seconds} s waiting for {what}")


# --- quarn under Wine ---------------------------------------------------------

def environment(folder, profile):
    env = dict(os.environ, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    path = os.path.join(folder, "profile.txt")
    with open(path, "w", newline="\n") as f:
        f.write(profile)
    env["PRODUCTAPI_SIM_PROFILE"] = windows(path)
    return env


def start_quarn(folder, args, profile):
    output = open(os.path.join(folder, "output.txt"), "wb")
    return subprocess.Popen(["wine", QUARN] + args, cwd=folder, stdin=subprocess.DEVNULL,
                            stdout=output, stderr=subprocess.STDOUT,
                            env=environment(folder, profile)), output


def run_quarn(folder, args, profile="", seconds=240):
    """Runs quarn to its end; returns (exit code, output). Under load Wine now
    and then starts nothing at all (no banner): such a start is tried again."""
    for attempt in range(4):
        process, output = start_quarn(folder, args, profile)
        process.wait(timeout=seconds)
        output.close()
        with open(os.path.join(folder, "output.txt"), "rb") as f:
            text = f.read().decode("latin-1")
        if BANNER in text:
            return process.returncode, text
        print(f"quarn did not start (try {attempt + 1}); it printed: {text!r}", flush=True)
        time.sleep(attempt + 1)
    raise AssertionError("quarn never started")


def copy_samples(folder, names=()):
    for name in os.listdir(SAMPLES):
        shutil.copy(os.path.join(SAMPLES, name), folder)
    for name in names:
        shutil.copy(os.path.join(folder, "QM7_Sample.vpl"), os.path.join(folder, name + ".vpl"))


def package_list(folder, names):
    path = os.path.join(folder, "packages.txt")
    with open(path, "w", newline="") as f:
        for name in names:
            f.write(windows(os.path.join(folder, name + ".vpl")) + "\r\n")
    return path


def records(path):
    with open(path, encoding="utf-8") as f:
        return [json.loads(line) for line in f]


def report_parts(path):
    found = records(path)
    start = [r for r in found if r["record"] == "run_start"]
    variants = [r for r in found if r["record"] == "variant"]
    end = [r for r in found if r["record"] == "run_end"]
    check(len(start) == 1 and len(end) == 1, f"one run_start and one run_end in {path}")
    return start[0], variants, end[-1]


# --- Chromium ------------------------------------------------------------------

def chromium(args, seconds=120):
    with tempfile.TemporaryDirectory() as profile:
        command = ["chromium", "--headless", "--disable-gpu", "--no-sandbox",
                   f"--user-data-dir={profile}", "--no-first-run", "--disable-extensions",
                   "--disable-sync", "--disable-background-networking",
                   # No network: every request goes to a proxy that is not there.
                   "--proxy-server=127.0.0.1:9", "--proxy-bypass-list=<-loopback>",
                   "--hide-scrollbars"] + args
        return subprocess.run(command, capture_output=True, timeout=seconds, check=False)


def browser_dom(page):
    result = chromium(["--dump-dom", "file://" + page])
    check(result.returncode == 0, f"chromium read {page}")
    return parse(result.stdout.decode("utf-8"))


def screenshot(page, png, width, height):
    chromium([f"--screenshot={png}", f"--window-size={width},{height}", "file://" + page])
    check(os.path.exists(png), f"a screenshot of {page}")


class Element:
    def __init__(self, tag, attrs, parent):
        self.tag, self.attrs, self.parent = tag, dict(attrs), parent
        self.children, self.nodes = [], []  # the elements; the elements and texts in order

    def classes(self):
        return self.attrs.get("class", "").split()

    def text(self):
        return "".join(n if isinstance(n, str) else n.text() for n in self.nodes)

    def find_all(self, test):
        for child in self.children:
            if test(child):
                yield child
            yield from child.find_all(test)

    def by_id(self, ident):
        return next(self.find_all(lambda e: e.attrs.get("id") == ident), None)


VOID = {"meta", "br", "img", "input", "link", "hr", "area", "base", "col", "embed",
        "source", "track", "wbr"}


class TreeBuilder(html.parser.HTMLParser):
    """The DOM as Chromium serialised it; also a strict check of a page's
    markup: every element closed in the order it was opened."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.root = Element("#document", {}, None)
        self.current = self.root
        self.errors = []

    def handle_starttag(self, tag, attrs):
        element = Element(tag, attrs, self.current)
        self.current.children.append(element)
        self.current.nodes.append(element)
        if tag not in VOID:
            self.current = element

    def handle_startendtag(self, tag, attrs):
        element = Element(tag, attrs, self.current)
        self.current.children.append(element)
        self.current.nodes.append(element)

    def handle_endtag(self, tag):
        if tag in VOID:
            return
        if self.current.tag != tag:
            self.errors.append(f"</{tag}> closes <{self.current.tag}>")
            return
        self.current = self.current.parent

    def handle_data(self, data):
        self.current.nodes.append(data)


def parse(text):
    builder = TreeBuilder()
    builder.feed(text)
    builder.close()
    return builder.root


def check_valid_html(page):
    """The page as written: an HTML5 parser that reports every parse error
    (html5lib, strict), and elements closed in order."""
    with open(page, "rb") as f:
        raw = f.read()
    try:
        import html5lib
        parser = html5lib.HTMLParser(strict=True)
        try:
            parser.parse(raw)
        except html5lib.html5parser.ParseError as error:
            check(False, f"{page} is no valid HTML: {error}")
    except ImportError:
        check(False, "python3-html5lib is missing (script/bootstrap installs it)")
    builder = TreeBuilder()
    builder.feed(raw.decode("utf-8"))
    check(not builder.errors, f"{page}: elements closed out of order: {builder.errors[:3]}")
    check(builder.current is builder.root, f"{page}: elements left open")


# --- PNG -------------------------------------------------------------------------

def read_png(path):
    """(width, height, rows of (r, g, b) pixels) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "no PNG"
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        chunk = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", chunk[:10])
        elif kind == b"IDAT":
            idat += chunk
        at += 12 + length
    assert depth == 8 and colour in (2, 6), f"PNG of depth {depth}, colour type {colour}"
    size = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * size
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - size] if i >= size else 0
            b = previous[i]
            c = previous[i - size] if i >= size else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append([tuple(line[x * size:x * size + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def check_drawn(png, width, height, step_names):
    w, h, rows = read_png(png)
    check((w, h) == (width, height), f"screenshot {w}x{h}, not {width}x{height}")
    colours = {}
    for row in rows:
        for pixel in row:
            colours[pixel] = colours.get(pixel, 0) + 1
    white = colours.get((255, 255, 255), 0)
    check(white < 0.97 * w * h, f"the screenshot is blank ({white} of {w * h} pixels white)")
    check(len(colours) > 20, f"the screenshot has only {len(colours)} colours")
    for name in step_names:
        colour = STEP_COLOURS.get(name)
        if colour:
            check(colours.get(colour, 0) > 20,
                  f"the timeline's colour of {name} {colour} is not drawn")


# --- What the page must show ---------------------------------------------------

def instant(text):
    return datetime.datetime.fromisoformat(text).timestamp()


def check_page(page, start, variants, end, phones):
    """The page of a run in the browser against its records: the figures of
    run_end, one timeline row per phone, one bar per package in its phone's
    row at the place of its start, the failed ones marked."""
    check_valid_html(page)
    dom = browser_dom(page)

    def shown(ident):
        element = dom.by_id(ident)
        check(element is not None, f"the page has #{ident}")
        return element.text().strip() if element is not None else None

    check(shown("r1-packages") == str(end["variant_count"]), "packages as in run_end")
    check(shown("r1-done") == str(end["succeeded"]), "done as in run_end")
    check(shown("r1-failed") == str(end["failed"]), "failed as in run_end")
    check(shown("r1-notprocessed") == str(end["not_processed"]), "not processed as in run_end")
    check(shown("r1-failurerate") == f"{end['failure_rate']:.2f} %", "failure rate as in run_end")
    exit_text = shown("r1-exitcode") or ""
    check(exit_text.startswith(str(end["exit_code"])), f"exit code {end['exit_code']}: {exit_text}")
    check(dom.by_id("r1-running") is None, "an ended run is not said to be under way")
    check(not any(m.attrs.get("http-equiv") == "refresh"
                  for m in dom.find_all(lambda e: e.tag == "meta")),
          "an ended run's page does not reload")

    rows = list(dom.find_all(lambda e: e.tag == "g" and "row" in e.classes()))
    check(len(rows) == phones, f"{len(rows)} timeline rows, not one per phone ({phones})")
    bars = list(dom.find_all(lambda e: e.tag == "g" and "pkg" in e.classes()))
    check(len(bars) == len(variants), f"{len(bars)} bars for {len(variants)} packages")
    places = []
    for record in variants:
        position = record["position"]
        bar = dom.by_id(f"r1-b{position}")
        if not check(bar is not None, f"a bar for package {position}"):
            continue
        row = bar.parent
        if "phone" in record:
            check(row.attrs.get("id") == f"r1-row{record['phone']['number']}",
                  f"package {position} in the row of phone {record['phone']['number']}")
        failed = record["result"] == "failed"
        check(("failed" in bar.classes()) == failed, f"package {position} marked {record['result']}")
        rects = [r for r in bar.children if r.tag == "rect"]
        if failed and record["steps"]:
            check(any("fo" in r.classes() for r in rects), f"package {position}: dashed outline")
            check(any("hatch" in r.classes() for r in rects), f"package {position}: hatched step")
        table_row = dom.by_id(f"r1-p{position}")
        check(table_row is not None and ("failed" in table_row.classes()) == failed,
              f"package {position} in the table, marked {record['result']}")
        if record["steps"]:
            places.append((instant(record["steps"][0]["start"]), float(rects[0].attrs["x"])))
    # In time order, each at the place of its start on one scale.
    places.sort()
    check([x for _, x in places] == sorted(x for _, x in places), "bars in time order")
    if len(places) >= 2 and places[-1][0] > places[0][0]:
        (t0, x0), (t1, x1) = places[0], places[-1]
        scale = (x1 - x0) / (t1 - t0)
        for t, x in places:
            check(abs(x0 + (t - t0) * scale - x) <= 1.5,
                  f"a bar at {x}, its start puts it at {x0 + (t - t0) * scale:.1f}")
    return dom


# --- Scenarios -------------------------------------------------------------------

def scenario_single(folder):
    copy_samples(folder)
    profile_path = os.path.join(ROOT, "samples", "sample_phones.profile")
    with open(profile_path) as f:
        profile = f.read()
    code, output = run_quarn(folder, ["-v", "*.vpl", "-ph", "page.html", "-pr", "report.jsonl"],
                             profile)
    check(code == 0, f"exit code {code}\n{output}")
    page = os.path.join(folder, "page.html")
    start, variants, end = report_parts(os.path.join(folder, "report.jsonl"))
    check_page(page, start, variants, end, phones=1)
    screenshot(page, os.path.join(folder, "page.png"), 1280, 900)
    check_drawn(os.path.join(folder, "page.png"), 1280, 900,
                ["load_package", "flashing_and_settings"])


def scenario_station(folder):
    names = [f"P{i}" for i in range(1, 10)]
    copy_samples(folder, names)
    with open(os.path.join(folder, "phones.txt"), "w", newline="") as f:
        f.write("USB DEVICE_INDEX:1\r\nUSB DEVICE_INDEX:2\r\nUSB DEVICE_INDEX:3\r\n")
    # Three phones, each with an identity of its own (phones that answer alike
    # are taken for one).
    profile = ("delay.IVariantPackageLoader.Load = 700\n"
               "device.2.fail.IFlasher.Flash = 0x80004005 Flash broke\n"
               + "".join(f"device.{n}.product_id = 00000000000000{n}\n" for n in (1, 2, 3)))
    code, output = run_quarn(folder, ["-vf", package_list(folder, names), "-cf", "phones.txt",
                                      "-sv", "-ph", "page.html", "-pr", "report.jsonl"], profile)
    check(code == 0, f"exit code {code}\n{output}")
    page = os.path.join(folder, "page.html")
    start, variants, end = report_parts(os.path.join(folder, "report.jsonl"))
    check(all((r["result"] == "failed") == (r["phone"]["number"] == 2) for r in variants),
          "phone 2 failed every package, the others none")
    dom = check_page(page, start, variants, end, phones=3)
    for number in (1, 2, 3):
        row = dom.by_id(f"r1-phone{number}")
        ran = [r for r in variants if r["phone"]["number"] == number]
        done = sum(r["result"] == "done" for r in ran)
        cells = [c.text().strip() for c in row.children] if row else []
        yield_text = f"{100.0 * done / len(ran):.1f} %" if ran else "-"
        check(cells[2:5] == [str(done), str(len(ran) - done), yield_text],
              f"phone {number}: done, failed and yield {cells}")
    screenshot(page, os.path.join(folder, "page.png"), 1280, 1000)
    check_drawn(os.path.join(folder, "page.png"), 1280, 1000,
                ["load_package", "flashing_and_settings"])


def scenario_markup(folder):
    """A package whose name holds markup and non-ASCII characters (as far as
    a Windows file name can), and an error text full of markup."""
    copy_samples(folder)
    name = "KV31 R&D 'é€' &lt;b&gt;x&amp;"
    shutil.copy(os.path.join(folder, "QM7_Sample.vpl"), os.path.join(folder, name + ".vpl"))
    error = 'Flash <img src=x onerror=alert(1)> & "broke" </td></tr></table><b>'
    profile = f"fail.IFlasher.Flash = 0x80004005 {error}\n"
    code, output = run_quarn(folder, ["-v", "KV31*.vpl", "-sv", "-ph", "page.html",
                                      "-pr", "report.jsonl"], profile)
    check(code == 0, f"exit code {code}\n{output}")
    page = os.path.join(folder, "page.html")
    start, variants, end = report_parts(os.path.join(folder, "report.jsonl"))
    dom = check_page(page, start, variants, end, phones=1)
    row = dom.by_id("r1-p1")
    cells = [c.text() for c in row.children] if row else []
    check(len(cells) == 9, f"the package's row has its nine cells: {cells}")
    if len(cells) == 9:
        check(cells[1] == variants[0]["package"] and cells[1].endswith(name + ".vpl"),
              f"the package shown as it is named: {cells[1]!r}")
        check(cells[5] == variants[0]["error_text"] and "<img" in cells[5],
              f"the error text shown as text: {cells[5]!r}")
    check(not list(dom.find_all(lambda e: e.tag == "img")), "no element made of a record's text")
    bar = dom.by_id("r1-b1")
    title = next((c for c in bar.children if c.tag == "title"), None) if bar else None
    check(title is not None and name in title.text(), "the bar's title names the package")


def scenario_stopped(folder):
    """Ctrl+C in quarn's console (tmux) during the power-down pause after the
    second package: that package ends, the run stops; the page says how."""
    copy_samples(folder, ["A", "B", "C"])
    environment(folder, "")
    socket = f"quarn-page-{os.getpid()}"
    command = (f"cd '{folder}' && WINEPREFIX='{os.environ['WINEPREFIX']}' WINEDEBUG=-all "
               f"WINEDLLOVERRIDES='mscoree,mshtml=' "
               f"PRODUCTAPI_SIM_PROFILE='{windows(os.path.join(folder, 'profile.txt'))}' "
               f"wine '{QUARN}' -vf '{package_list(folder, ['A', 'B', 'C'])}' -sv -pwrd "
               f"-pwrt 4000 -ph page.html -pr report.jsonl; echo QUARN-EXIT=$?; sleep 600")
    tmux = ["tmux", "-L", socket]
    subprocess.run(tmux + ["new-session", "-d", "-s", "q", "-x", "100", "-y", "30", command],
                   check=True)
    try:
        def screen():
            return subprocess.run(tmux + ["capture-pane", "-p", "-t", "q"],
                                  capture_output=True, text=True).stdout
        wait_for("the second package's power-down", lambda: "B (2/3) : Power down." in screen(),
                 120)
        subprocess.run(tmux + ["send-keys", "-t", "q", "C-c"], check=True)
        wait_for("quarn to end", lambda: "QUARN-EXIT=" in screen(), 120)
        check("QUARN-EXIT=46" in screen(), f"a stopped run ends with 46:\n{screen()}")
    finally:
        subprocess.run(tmux + ["kill-server"], check=False)
    page = os.path.join(folder, "page.html")
    start, variants, end = report_parts(os.path.join(folder, "report.jsonl"))
    check(end.get("stopped") == {"by": "ctrl_c", "at_once": False}, f"run_end: {end}")
    check(end["not_processed"] == 1, "the third package was never reached")
    dom = check_page(page, start, variants, end, phones=1)
    stopped = dom.by_id("r1-stopped")
    check(stopped is not None and stopped.text() == "by Ctrl+C, after the package under way",
          "the page says how the run was stopped")


def scenario_live(folder):
    """The page while the run goes (the stand-in holds the second package's
    flash) and after: it says so and reloads, then it is whole and does not."""
    copy_samples(folder, ["A", "B"])
    hold = os.path.join(folder, "hold.txt")
    profile = f"hold.IFlasher.Flash.2 = {windows(hold)}\n"
    page = os.path.join(folder, "page.html")
    process, output = start_quarn(folder, ["-vf", package_list(folder, ["A", "B"]), "-sv",
                                           "-ph", "page.html"], profile)
    try:
        wait_for("the held flash", lambda: os.path.exists(hold), 120)
        check_valid_html(page)
        dom = browser_dom(page)
        check(dom.by_id("r1-running") is not None, "the page says the run is under way")
        refresh = [m.attrs.get("content") for m in dom.find_all(lambda e: e.tag == "meta")
                   if m.attrs.get("http-equiv") == "refresh"]
        check(refresh == ["5"], f"the page reloads every 5 seconds: {refresh}")
        check(dom.by_id("r1-p1") is not None and dom.by_id("r1-p2") is None,
              "the first package is on the page, the second not yet")
        check(dom.by_id("r1-done").text() == "1", "one package done so far")
        os.remove(hold)
        process.wait(timeout=120)
    finally:
        if process.poll() is None:
            process.kill()
        output.close()
    check(process.returncode == 0, f"exit code {process.returncode}")
    dom = browser_dom(page)
    check(dom.by_id("r1-running") is None, "the ended run is not under way")
    check(not any(m.attrs.get("http-equiv") == "refresh"
                  for m in dom.find_all(lambda e: e.tag == "meta")), "the ended page does not reload")
    check(dom.by_id("r1-p2") is not None and dom.by_id("r1-done").text() == "2",
          "both packages are on the page")


def broken_records(good):
    """Lines made of a run's records, each broken in one way or not at all."""
    start = next(r for r in good if r["record"] == "run_start")
    variant = next(r for r in good if r["record"] == "variant")
    end = next(r for r in good if r["record"] == "run_end")

    def changed(record, change):
        copy = json.loads(json.dumps(record))
        change(copy)
        return json.dumps(copy, ensure_ascii=False)

    return [
        json.dumps(variant, ensure_ascii=False),
        changed(variant, lambda r: r.pop("steps")),
        changed(variant, lambda r: r.update(colour="red")),
        changed(variant, lambda r: r["steps"][0].update(name="flash")),
        changed(variant, lambda r: r.update(position=0)),
        changed(variant, lambda r: r.update(result="failed")),
        changed(variant, lambda r: r.update(duration_ms=1.5)),
        changed(variant, lambda r: r.update(duration_ms=2.0)),
        changed(variant, lambda r: r.update(time="2024-03-09 09:00:00")),
        changed(variant, lambda r: r.update(flash_bytes=5)),
        changed(start, lambda r: r.update(mode="walk")),
        changed(start, lambda r: r["steps"][0].update(flashing=True)),
        changed(start, lambda r: r.update(phones=[])),
        changed(start, lambda r: r["product_api"].pop("path")),
        json.dumps(start, ensure_ascii=False),
        changed(end, lambda r: r.update(failure_rate=101)),
        changed(end, lambda r: r.update(exit_code=-1)),
        changed(end, lambda r: r.update(error_code="0x0000002A")),
        changed(end, lambda r: r.update(stopped={"by": "ctrl_c"})),
        changed(end, lambda r: r.update(run_id=r["run_id"].upper())),
        changed(end, lambda r: r.update(record="run_middle")),
        json.dumps(end, ensure_ascii=False),
        '{"record": "variant", "run_id": ',
        "[1, 2, 3]",
        "not a record <b>",
    ]


def scenario_reports(folder):
    """The reports mode on two runs' reports and a file of broken records:
    every record that Debian's JSON Schema validator refuses is named (file
    and line) in a warning and on the page, no other; the runs are there."""
    copy_samples(folder, ["A", "B"])
    list_path = package_list(folder, ["A", "B"])
    for report in ("first.jsonl", "second.jsonl"):
        code, output = run_quarn(folder, ["-vf", list_path, "-sv", "-pr", report],
                                 "fail.IFlasher.Flash.2 = 0x80004005 Flash broke\n")
        check(code == 0, f"exit code {code}\n{output}")
    lines = broken_records(records(os.path.join(folder, "first.jsonl")))
    with open(os.path.join(folder, "third.jsonl"), "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")

    import jsonschema
    with open(SCHEMA) as f:
        validator = jsonschema.Draft202012Validator(json.load(f))
    refused = set()
    for number, line in enumerate(lines, 1):
        try:
            if list(validator.iter_errors(json.loads(line))):
                refused.add(number)
        except json.JSONDecodeError:
            refused.add(number)
    check(len(refused) >= 15, f"most lines are broken: {sorted(refused)}")

    code, output = run_quarn(folder, ["-reports", "*.jsonl", "-ph", "all.html"])
    check(code == 0, f"exit code {code}\n{output}")
    third = windows(os.path.join(folder, "third.jsonl"))
    warned = set()
    for text in output.splitlines():
        if text.startswith("WARNING: "):
            check(text.startswith(f"WARNING: {third} line "), f"a warning of another file: {text}")
            warned.add(int(text[len(f"WARNING: {third} line "):].split(":")[0]))
    check(warned == refused, f"warned of lines {sorted(warned)}, the validator refuses "
                             f"{sorted(refused)}")

    page = os.path.join(folder, "all.html")
    check_valid_html(page)
    dom = browser_dom(page)
    problems = dom.by_id("problems")
    named = set()
    for row in problems.find_all(lambda e: e.tag == "tr") if problems else []:
        cells = [c.text() for c in row.children if c.tag == "td"]
        if cells:
            check(cells[0] == third, f"a problem of another file: {cells}")
            named.add(int(cells[1]))
    check(named == refused, f"the page names lines {sorted(named)}")
    runs = next(dom.find_all(lambda e: e.tag == "table" and "runs" in e.classes()), None)
    body = [r for r in runs.find_all(lambda e: e.tag == "tr") if r.parent.tag == "tbody"] \
        if runs else []
    check(len(body) == 2, f"two runs in the table of runs, not {len(body)}")
    # The second run started last: it comes first.
    second = records(os.path.join(folder, "second.jsonl"))
    check(dom.by_id("r1") is not None and second[0]["run_id"] in dom.by_id("r1").text(),
          "the newest run first")


def main(argv):
    scenarios = {"single": scenario_single, "station": scenario_station,
                 "stopped": scenario_stopped, "markup": scenario_markup,
                 "live": scenario_live, "reports": scenario_reports}
    if len(argv) != 2 or argv[1] not in scenarios:
        print(__doc__, file=sys.stderr)
        return 2
    folder = tempfile.mkdtemp(prefix=f"page-{argv[1]}-")
    try:
        scenarios[argv[1]](folder)
    except Exception as error:  # a failed wait or a run that went wrong
        import traceback
        traceback.print_exc()
        failures.append(str(error))
    if failures:
        print(f"page test failed ({len(failures)} checks); its files are in {folder}")
        return 1
    shutil.rmtree(folder, ignore_errors=True)
    print("page test passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
