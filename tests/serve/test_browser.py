"""The playground in headless Chromium (chromium-driver through Selenium),
served by a slu_serve --playground that the test starts: typing a grammar
and an utterance shows the analyses, the findings by line, the drawings and
the expectations' result."""
import os
import pathlib

import pytest
from selenium import webdriver
from selenium.common.exceptions import StaleElementReferenceException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

from conftest import EXAMPLES_DIR, MODELS_DIR

FIXTURE = pathlib.Path(__file__).parent / "fixture"
SCREENSHOT = os.environ.get("PLAYGROUND_SCREENSHOT")


@pytest.fixture
def browser(tmp_path):
    options = webdriver.ChromeOptions()
    options.binary_location = os.environ["CHROMIUM"]
    for flag in ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                 "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync",
                 "--disable-dev-shm-usage", "--window-size=1400,1000",
                 "--user-data-dir=" + str(tmp_path / "chromium")]:
        options.add_argument(flag)
    driver = webdriver.Chrome(service=Service(os.environ["CHROMEDRIVER"]), options=options)
    yield driver
    driver.quit()


def set_text(driver, element_id, text):
    """Puts the text in the box as typing would end, then types one more
    character and erases it: the page sees its input events."""
    box = driver.find_element(By.ID, element_id)
    driver.execute_script("arguments[0].value = arguments[1];", box, text[:-1])
    box.send_keys(text[-1])


def wait_for(driver, condition, what):
    # The page redraws its lists on each answer: an element found may be
    # gone when it is read, and is looked for again.
    return WebDriverWait(driver, 30, poll_frequency=0.1,
                         ignored_exceptions=[StaleElementReferenceException]).until(
        lambda d: condition(d), message="the page never showed " + what)


def texts(driver, selector):
    """The text of each element that the selector finds, read at once."""
    return driver.execute_script(
        "return [...document.querySelectorAll(arguments[0])].map(e => e.innerText);", selector)


def test_typing_a_grammar_and_an_utterance_shows_what_the_grammar_does(start_server, browser):
    server = start_server("--model", str(MODELS_DIR / "pizzeria"), "--playground")
    browser.get(server.url)
    wait_for(browser, lambda d: d.find_element(By.ID, "status").text.startswith("checked"),
             "the sample grammar checked")

    # A grammar with an overlap: its finding names line 6; a click selects it.
    set_text(browser, "grammar", (FIXTURE / "overlap.xml").read_text())
    wait_for(browser, lambda d: any("holds" in t for t in texts(d, "#findings .finding")),
             "the overlap finding")
    finding = browser.find_element(By.CSS_SELECTOR, "#findings .finding.warning")
    assert finding.get_attribute("data-line") == "6"
    assert "line 6" in finding.text and "a tea please" in finding.text
    finding.click()
    grammar_box = browser.find_element(By.ID, "grammar")
    selected = browser.execute_script(
        "const g = arguments[0]; return g.value.substring(g.selectionStart, g.selectionEnd);",
        grammar_box)
    assert selected.strip() == '<keyword action="big_tea">a tea please</keyword>'

    # The pizzeria grammar and an utterance: its actions, words and slots.
    set_text(browser, "grammar", (EXAMPLES_DIR / "pizzeria.xml").read_text())
    set_text(browser, "utterance", "hello a margherita please")
    wait_for(browser, lambda d: len(texts(d, "#analyses .action")) >= 2, "the analyses")
    actions = texts(browser, "#analyses .action")
    assert actions[0].startswith("greet") and "[hello]" in actions[0]
    assert any(a.startswith("pizza") and "[a margherita]" in a for a in actions), actions

    # A grammar the compiler refuses: its error on its line, and in place of
    # the analyses.
    set_text(browser, "grammar", (FIXTURE / "refused.xml").read_text())
    wait_for(browser, lambda d: "compile: bad value: 1" in " ".join(texts(d, "#findings .finding")),
             "the compiler's error")
    assert browser.find_element(By.CSS_SELECTOR, "#findings .finding.error").get_attribute(
        "data-line") == "9"
    wait_for(browser, lambda d: d.find_element(By.ID, "analyses").text == "ERREUR : bad value: 1",
             "the compiler's error in place of the analyses")

    # Back to the pizzeria: expectations and drawings.
    set_text(browser, "grammar", (EXAMPLES_DIR / "pizzeria.xml").read_text())
    set_text(browser, "expectations", "hello\tgreet\nhello\tpizza\n")
    browser.find_element(By.ID, "run-expectations").click()
    wait_for(browser, lambda d: "passed" in d.find_element(By.ID, "expect-result").text,
             "the expectations' result")
    result = browser.find_element(By.ID, "expect-result").text
    assert "1 passed, 1 failed" in result and "expectations:2: hello" in result
    browser.find_element(By.ID, "draw").click()
    wait_for(browser, lambda d: len(d.find_elements(By.CSS_SELECTOR, "#drawings img")) >= 2,
             "the drawings")
    assert "grammar_section0.svg" in texts(browser, "#drawings figcaption")
    assert browser.execute_script(
        "return [...document.querySelectorAll('#drawings img')].every("
        "i => i.complete && i.naturalWidth > 0);")

    # A slot: its list, its value and the words said for it.
    set_text(browser, "grammar", (EXAMPLES_DIR / "smart_home.xml").read_text())
    set_text(browser, "utterance", "switch off the lounge lights")
    wait_for(browser, lambda d: texts(d, "#analyses .slot"), "the slot")
    assert texts(browser, "#analyses .slot") == ["room = living_room [lounge]"]

    # The page as docs/serve.md shows it: a finding beside its grammar.
    set_text(browser, "grammar", (FIXTURE / "overlap.xml").read_text())
    set_text(browser, "utterance", "hello a tea please nothing else")
    wait_for(browser, lambda d: any(t.startswith("big_tea") for t in texts(d, "#analyses .action")),
             "the analyses of the overlap grammar")
    wait_for(browser, lambda d: texts(d, "#findings .finding"), "the finding again")
    if SCREENSHOT:
        browser.find_element(By.ID, "draw").click()
        wait_for(browser, lambda d: "grammar_section1.svg" in texts(d, "#drawings figcaption"),
                 "the drawings of the overlap grammar")
        browser.execute_script("window.scrollTo(0, 0);")
        browser.save_screenshot(SCREENSHOT)
