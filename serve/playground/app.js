// The playground: edit a grammar, see slu_check's findings by line, try
// utterances as you type, run expectations, draw the sections. Everything
// goes through slu_serve's /playground/ endpoints; no build step, no library.
'use strict';

const SAMPLE = `<?xml version="1.0" encoding="UTF-8"?>
<grammar>
<section id="1" action_start="greet" start="good morning" action_end="order_done" end="that is everything">
  <sequence ordre="variable">
    <keyword action="espresso">an espresso</keyword>
    <keyword action="latte">a caffe latte</keyword>
    <keyword action="tea">a cup of green tea</keyword>
    <keyword action="#end">nothing else</keyword>
  </sequence>
</section>
</grammar>
`;

const $ = (id) => document.getElementById(id);
const grammarBox = $('grammar');
const gutter = $('gutter');
const utteranceBox = $('utterance');

// Calls an endpoint with a JSON body; resolves to {status, body}.
async function post(path, body) {
  const response = await fetch(path, {
    method: 'POST',
    headers: {'Content-Type': 'application/json'},
    body: JSON.stringify(body),
  });
  let data = null;
  try {
    data = await response.json();
  } catch (e) {
    data = {error: 'not a JSON answer'};
  }
  return {status: response.status, body: data};
}

function debounce(fn, ms) {
  let timer = null;
  return (...args) => {
    clearTimeout(timer);
    timer = setTimeout(() => fn(...args), ms);
  };
}

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function setStatus(text, isError) {
  const status = $('status');
  status.textContent = text;
  status.classList.toggle('error', !!isError);
}

// ---- The editor ---------------------------------------------------------------

function updateGutter() {
  const lines = grammarBox.value.split('\n').length;
  let text = '';
  for (let i = 1; i <= lines; i++) text += i + '\n';
  gutter.textContent = text;
  gutter.scrollTop = grammarBox.scrollTop;
}

// Selects the grammar's line and scrolls it into view.
function jumpToLine(line) {
  const lines = grammarBox.value.split('\n');
  const index = Math.max(0, Math.min(line - 1, lines.length - 1));
  let start = 0;
  for (let i = 0; i < index; i++) start += lines[i].length + 1;
  grammarBox.focus();
  grammarBox.setSelectionRange(start, start + lines[index].length);
  const lineHeight = parseFloat(getComputedStyle(grammarBox).lineHeight) || 18;
  grammarBox.scrollTop = Math.max(0, (index - 3) * lineHeight);
  gutter.scrollTop = grammarBox.scrollTop;
  grammarBox.dataset.line = String(index + 1);
}

// ---- Findings ------------------------------------------------------------------

function allFindings(report) {
  const findings = [...(report.findings || [])];
  for (const section of report.sections || []) findings.push(...(section.findings || []));
  findings.sort((a, b) => a.line - b.line);
  return findings;
}

function showFindings(findings) {
  const list = $('findings');
  list.replaceChildren();
  for (const finding of findings) {
    const item = element('li', 'finding ' + (finding.severity || 'error'));
    item.dataset.line = String(finding.line || 0);
    item.appendChild(element('span', 'where', 'line ' + (finding.line || '?')));
    const kind = finding.kind ? finding.kind + ': ' : '';
    item.appendChild(element('span', 'text', (finding.severity || 'error') + ': ' + kind +
                                            finding.message));
    if (finding.line) item.addEventListener('click', () => jumpToLine(finding.line));
    list.appendChild(item);
  }
  $('finding-count').textContent = findings.length ? '(' + findings.length + ')' : '(none)';
}

let checkCounter = 0;
async function checkGrammar() {
  const mine = ++checkCounter;
  setStatus('checking…');
  const answer = await post('/playground/check', {grammar: grammarBox.value});
  if (mine !== checkCounter) return;
  if (answer.status === 200) {
    const report = answer.body;
    showFindings(allFindings(report));
    setStatus('checked: ' + report.errors + ' error(s), ' + report.warnings + ' warning(s), ' +
              report.actions + ' action(s)');
  } else {
    showFindings([{line: answer.body.line || 0, severity: 'error', message: answer.body.error}]);
    setStatus('the grammar does not compile', true);
  }
}

// ---- Analyses -------------------------------------------------------------------

function showAction(action) {
  const node = element('div', 'action');
  node.appendChild(element('span', 'name', action.name || action.action));
  if (action.content) node.appendChild(element('span', 'content', action.content));
  node.appendChild(element('span', 'kind', action.kind));
  node.appendChild(element('span', 'words', '[' + action.words.join(' ') + ']'));
  for (const slot of action.slots || []) {
    const value = slot.value === null ? '(none)' : String(slot.value);
    node.appendChild(element('div', 'slot',
                             slot.name + ' = ' + value + '  [' + slot.words.join(' ') + ']'));
  }
  return node;
}

function showAnalyses(answer) {
  const box = $('analyses');
  box.replaceChildren();
  if (answer.status !== 200) {
    box.appendChild(element('div', 'message error', answer.body.error));
    return;
  }
  const result = answer.body;
  if (result.error) box.appendChild(element('div', 'message error', result.error));
  if (!result.analyses.length) {
    box.appendChild(element('div', 'empty', 'no analysis'));
    return;
  }
  result.analyses.forEach((analysis, i) => {
    const node = element('div', 'analysis');
    node.appendChild(element('div', 'cost', '#' + (i + 1) + '  cost ' + analysis.cost));
    if (!analysis.actions.length) node.appendChild(element('div', 'empty', 'no action'));
    for (const action of analysis.actions) node.appendChild(showAction(action));
    box.appendChild(node);
  });
}

let understandCounter = 0;
async function understand() {
  const text = utteranceBox.value;
  const mine = ++understandCounter;
  if (!text.trim()) {
    $('analyses').replaceChildren();
    return;
  }
  const nbest = Math.max(1, Math.min(10, parseInt($('nbest').value, 10) || 1));
  const answer = await post('/playground/understand',
                            {grammar: grammarBox.value, text: text, nbest: nbest});
  if (mine === understandCounter) showAnalyses(answer);
}

// ---- Expectations and drawings --------------------------------------------------

async function runExpectations() {
  const box = $('expect-result');
  box.replaceChildren(element('div', 'empty', 'running…'));
  const answer = await post('/playground/expect', {
    grammar: grammarBox.value,
    expectations: $('expectations').value,
    exact: $('exact').checked,
  });
  box.replaceChildren();
  if (answer.status !== 200) {
    box.appendChild(element('div', 'message error', answer.body.error));
    return;
  }
  const result = answer.body;
  box.appendChild(element('div', 'summary', result.passed + ' passed, ' + result.failed + ' failed'));
  for (const failure of result.failures) box.appendChild(element('pre', '', failure.report));
}

async function draw() {
  const box = $('drawings');
  box.replaceChildren(element('div', 'empty', 'drawing…'));
  const answer = await post('/playground/check', {grammar: grammarBox.value, drawings: true});
  box.replaceChildren();
  if (answer.status !== 200) {
    box.appendChild(element('div', 'message error', answer.body.error));
    return;
  }
  for (const drawing of answer.body.drawings) {
    const figure = element('figure');
    figure.appendChild(element('figcaption', '', drawing.name));
    // As an image: the SVG's text can't run anything in the page.
    const image = element('img');
    image.alt = drawing.name;
    image.src = 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent(drawing.svg);
    figure.appendChild(image);
    box.appendChild(figure);
  }
}

// ---- Wiring ----------------------------------------------------------------------

const checkSoon = debounce(checkGrammar, 400);
const understandSoon = debounce(understand, 250);

grammarBox.addEventListener('input', () => {
  updateGutter();
  localStorage.setItem('slu-playground-grammar', grammarBox.value);
  checkSoon();
  understandSoon();
});
grammarBox.addEventListener('scroll', () => { gutter.scrollTop = grammarBox.scrollTop; });
utteranceBox.addEventListener('input', understandSoon);
$('nbest').addEventListener('input', understandSoon);
$('run-expectations').addEventListener('click', runExpectations);
$('draw').addEventListener('click', draw);

grammarBox.value = localStorage.getItem('slu-playground-grammar') || SAMPLE;
updateGutter();
checkGrammar();
