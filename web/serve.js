// The page of `zklamello serve`: the task window's catalogue beside two engravings of the score,
// before and after the last task. Every change goes through the server, which runs the plug-in.
'use strict';

const page = {
  catalogue: [],
  allGroups: false,
  task: null,
  score: null,
  busy: false,
  // The message-box texts of a question already answered, not to be shown again.
  answered: [],
};

const $ = (id) => document.getElementById(id);

const Scale = 30;

const verovioReady = new Promise((resolve) => {
  if (verovio.module.calledRun) resolve();
  else verovio.module.onRuntimeInitialized = resolve;
});

async function request(method, path, body) {
  const options = { method };
  if (body instanceof FormData) options.body = body;
  else if (body !== undefined) {
    options.body = JSON.stringify(body);
    options.headers = { 'Content-Type': 'application/json' };
  }
  const response = await fetch(path, options);
  const type = response.headers.get('Content-Type') || '';
  let data;
  if (type.startsWith('application/json')) data = await response.json();
  else if (type.startsWith('application/vnd.recordare.musicxml') && !type.includes('+xml')) data = await response.arrayBuffer();
  else data = await response.text();
  if (!response.ok) {
    const message = data && data.error ? data.error : `the server answered ${response.status}`;
    throw new Error(response.status === 413 ? 'The score is larger than the server takes.' : message);
  }
  return data;
}

function setStatus(text, error = false) {
  $('status').textContent = text;
  $('status').classList.toggle('error', error);
}

function setBusy(busy) {
  page.busy = busy;
  document.body.style.cursor = busy ? 'progress' : '';
  updateButtons();
}

function updateButtons() {
  const score = page.score;
  $('apply').disabled = page.busy || !score || !page.task;
  $('undo').disabled = page.busy || !score || !score.canUndo;
  $('redo').disabled = page.busy || !score || !score.canRedo;
  $('download').disabled = page.busy || !score;
}

// The window's message box: OK, or Yes and No for a question; the button pressed.
function messageBox(caption, text, question) {
  const dialog = $('message');
  $('message-caption').textContent = caption || 'ZK Lamello';
  $('message-text').textContent = text;
  const buttons = $('message-buttons');
  buttons.replaceChildren();
  for (const name of question ? ['Yes', 'No'] : ['OK']) {
    const button = document.createElement('button');
    button.value = name.toLowerCase();
    button.textContent = name;
    buttons.append(button);
  }
  dialog.returnValue = '';
  dialog.showModal();
  buttons.firstChild.focus();
  return new Promise((resolve) => {
    dialog.addEventListener('close', () => resolve(dialog.returnValue || (question ? 'no' : 'ok')), { once: true });
  });
}

async function showError(error) {
  setStatus(error.message, true);
  await messageBox('Error', error.message, false);
}

// The task tree, as the window shows it: groups with their tasks.
function buildTree() {
  const tree = $('tree');
  tree.replaceChildren();
  const groups = new Map();
  for (const task of page.catalogue) {
    if (!groups.has(task.group)) groups.set(task.group, []);
    groups.get(task.group).push(task);
  }
  for (const [group, tasks] of groups) {
    const item = document.createElement('li');
    const name = document.createElement('span');
    name.textContent = group;
    const list = document.createElement('ul');
    list.setAttribute('role', 'group');
    for (const task of tasks) {
      const entry = document.createElement('li');
      entry.textContent = task.task;
      entry.setAttribute('role', 'treeitem');
      entry.dataset.name = `${task.group}/${task.task}`;
      entry.addEventListener('click', () => chooseTask(task));
      list.append(entry);
    }
    item.append(name, list);
    tree.append(item);
  }
  const again = page.task && page.catalogue.find((t) => taskName(t) === taskName(page.task));
  chooseTask(again || null);
}

const taskName = (task) => `${task.group}/${task.task}`;

function chooseTask(task) {
  page.task = task;
  for (const entry of $('tree').querySelectorAll('li[role="treeitem"]')) {
    entry.setAttribute('aria-selected', String(task !== null && entry.dataset.name === taskName(task)));
  }
  $('description').textContent = task ? task.description : '';
  $('options-title').textContent = task ? `Options of ${taskName(task)}` : 'Options';
  buildOptions(task ? task.options : []);
  updateButtons();
  refreshSelectionOptions();
}

// The percussion tasks list the note types of the staves selected, as the window rebuilds them
// before it shows such a task: their options come from the score, for the selection.
const SelectionGroups = ['Percussion Lines'];
let optionsAsked = 0;

async function refreshSelectionOptions() {
  const task = page.task;
  if (!task || !page.score || !SelectionGroups.includes(task.group)) return;
  let chosen;
  try {
    chosen = selection();
  } catch {
    return;
  }
  const asked = ++optionsAsked;
  const query = new URLSearchParams({ allGroups: '1', ...chosen });
  try {
    const tasks = await request('GET', `/api/scores/${page.score.id}/tasks?${query}`);
    const shown = tasks.find((t) => taskName(t) === taskName(task));
    if (asked === optionsAsked && page.task === task && shown) buildOptions(shown.options);
  } catch (error) {
    if (asked === optionsAsked) setStatus(error.message, true);
  }
}

function labelled(text, control) {
  const label = document.createElement('label');
  label.append(text, control);
  return label;
}

// One control per option, as the window shows it; each keeps the window's value as its default.
function buildOptions(options) {
  const form = $('options');
  form.replaceChildren();
  for (const option of options) {
    let field;
    if (option.kind === 'checkbox') {
      const box = document.createElement('input');
      box.type = 'checkbox';
      box.checked = option.current === 'on';
      field = labelled('', box);
      field.append(` ${option.name}`);
      field.className = 'check';
      field.value = () => (box.checked ? 'on' : 'off');
    } else if (option.kind === 'layers' || option.kind === 'list') {
      field = document.createElement('fieldset');
      const legend = document.createElement('legend');
      legend.textContent = option.name;
      field.append(legend);
      const ticked = new Set(option.current ? option.current.split(',') : []);
      const boxes = option.choices.map((choice) => {
        const box = document.createElement('input');
        box.type = 'checkbox';
        box.checked = ticked.has(choice);
        field.append(labelled(box, ` ${choice}`));
        return [choice, box];
      });
      field.value = () => boxes.filter(([, box]) => box.checked).map(([choice]) => choice).join(',');
    } else if (option.kind === 'edit') {
      const input = document.createElement('input');
      input.type = 'text';
      input.value = option.current;
      field = labelled(option.name, input);
      field.value = () => input.value;
    } else {
      const select = document.createElement('select');
      if (option.kind === 'choice') select.size = Math.min(6, Math.max(2, option.choices.length));
      for (const choice of option.choices) {
        const row = document.createElement('option');
        row.textContent = choice;
        row.selected = choice === option.current;
        select.append(row);
      }
      field = labelled(option.name, select);
      field.value = () => select.value;
    }
    field.dataset.option = option.name;
    field.default = option.current;
    form.append(field);
  }
}

// The options changed from the window's defaults: the others keep them, as in the window.
function settings() {
  const chosen = {};
  for (const field of $('options').children) {
    const value = field.value();
    if (value !== field.default) chosen[field.dataset.option] = value;
  }
  return chosen;
}

async function loadCatalogue() {
  page.catalogue = await request('GET', `/api/tasks${page.allGroups ? '?allGroups=1' : ''}`);
  buildTree();
}

// ---- Engraving -------------------------------------------------------------------------------

const toolkits = {};

async function toolkitOf(pane) {
  await verovioReady;
  if (!toolkits[pane]) toolkits[pane] = new verovio.toolkit();
  return toolkits[pane];
}

function showEmpty(pane, text) {
  const box = document.createElement('div');
  box.className = 'empty';
  box.textContent = text;
  $(pane).querySelector('.engraving').replaceChildren(box);
  $(pane).dataset.pages = '0';
  delete $(pane).dataset.version;
}

// Engraves the compressed MusicXML in the pane; the seconds of Verovio's layout of every page
// and of drawing the pages shown.
async function engrave(pane, compressed) {
  const toolkit = await toolkitOf(pane);
  const area = $(pane).querySelector('.engraving');
  const started = performance.now();
  const width = Math.max(600, area.clientWidth - 24);
  toolkit.setOptions({
    scale: Scale,
    pageWidth: Math.round((width * 100) / Scale),
    pageHeight: 60000,
    adjustPageHeight: true,
    breaks: 'auto',
    footer: 'none',
    header: 'none',
    svgAdditionalAttribute: ['measure@n', 'staff@n'],
  });
  if (!toolkit.loadZipDataBuffer(compressed)) throw new Error('Verovio could not engrave the score.');
  const laidOut = performance.now();
  const count = toolkit.getPageCount();
  const pages = [];
  for (let number = 1; number <= count; ++number) {
    const holder = document.createElement('div');
    holder.className = 'page';
    holder.dataset.page = String(number);
    pages.push(holder);
  }
  area.replaceChildren(...pages);
  const draw = (holder) => {
    if (holder.dataset.drawn) return;
    holder.dataset.drawn = '1';
    holder.style.minHeight = '';
    holder.innerHTML = toolkit.renderToSVG(Number(holder.dataset.page));
    markStaves(holder);
  };
  pages.forEach((holder) => {
    holder.draw = () => draw(holder);
    holder.style.minHeight = `${Math.round(area.clientHeight / 2)}px`;
  });
  // The first page now, the others as they come into view: a page of an orchestral score holds
  // thousands of notes, and the browser would spend minutes drawing pages nobody looks at.
  draw(pages[0]);
  drawWhenSeen(pane);
  $(pane).dataset.pages = String(count);
  return { layout: (laidOut - started) / 1000, drawing: (performance.now() - laidOut) / 1000 };
}

const observers = {};

// The pages not drawn yet are drawn as they scroll into the pane's view.
function drawWhenSeen(pane) {
  if (observers[pane]) observers[pane].disconnect();
  const area = $(pane).querySelector('.engraving');
  observers[pane] = new IntersectionObserver((seen) => {
    for (const entry of seen) if (entry.isIntersecting) entry.target.draw();
  }, { root: area, rootMargin: '400px' });
  for (const holder of area.querySelectorAll('.page:not([data-drawn])')) observers[pane].observe(holder);
}

// Each staff of each measure gets an area the pointer can hit, also between the staff lines.
function markStaves(holder) {
  for (const staff of holder.querySelectorAll('g.staff[data-n]')) {
    const measure = staff.closest('g.measure[data-n]');
    if (!measure) continue;
    const box = staff.getBBox();
    const area = document.createElementNS('http://www.w3.org/2000/svg', 'rect');
    area.setAttribute('class', 'staff-area');
    area.setAttribute('x', box.x);
    area.setAttribute('y', box.y);
    area.setAttribute('width', box.width);
    area.setAttribute('height', box.height);
    area.dataset.staff = staff.dataset.n;
    area.dataset.measure = measure.dataset.n;
    staff.prepend(area);
  }
  highlightSelection();
}

// Moves an engraving from one pane to the other, so that the score a task ran on is not engraved
// again: the pages and the toolkit that drew them go together.
function moveEngraving(from, to) {
  const source = $(from).querySelector('.engraving');
  $(to).querySelector('.engraving').replaceChildren(...source.childNodes);
  [toolkits[from], toolkits[to]] = [toolkits[to], toolkits[from]];
  $(to).dataset.version = $(from).dataset.version;
  $(to).dataset.pages = $(from).dataset.pages;
  delete $(from).dataset.version;
  drawWhenSeen(to);
}

const NoTime = { fetch: 0, layout: 0, drawing: 0 };

// Shows a version in a pane, engraving it unless a pane shows it already; the seconds spent
// fetching it, laying it out and drawing it.
async function showVersion(pane, index) {
  const other = pane === 'before' ? 'after' : 'before';
  if ($(pane).dataset.version === String(index)) return NoTime;
  if ($(other).dataset.version === String(index)) {
    moveEngraving(other, pane);
    return NoTime;
  }
  const started = performance.now();
  const compressed = await request('GET', `/api/scores/${page.score.id}/view?version=${index}`);
  const fetched = (performance.now() - started) / 1000;
  const seconds = await engrave(pane, compressed);
  $(pane).dataset.version = String(index);
  return { fetch: fetched, ...seconds };
}

const engraving = (time) => time.layout + time.drawing;

async function showVersions() {
  const score = page.score;
  const current = score.versions[score.position];
  const [beforeIndex, afterIndex] = score.position > 0 ? [score.position - 1, score.position] : [0, -1];
  $('before').querySelector('figcaption').textContent =
    beforeIndex === 0 ? 'Before: the score as opened' : `Before: after ${score.versions[beforeIndex].task}`;
  const before = await showVersion('before', beforeIndex);
  let seconds = before;
  if (afterIndex < 0) {
    $('after').querySelector('figcaption').textContent = 'After';
    showEmpty('after', 'Choose a task and press Apply to see the result here.');
  } else {
    $('after').querySelector('figcaption').textContent = `After: ${current.task}`;
    const after = await showVersion('after', afterIndex);
    seconds = Object.fromEntries(Object.keys(NoTime).map((key) => [key, before[key] + after[key]]));
  }
  highlightSelection();
  showChanges();
  updateButtons();
  refreshSelectionOptions();
  return seconds;
}

function showChanges() {
  const list = $('changes');
  list.replaceChildren();
  const current = page.score.versions[page.score.position];
  for (const line of current.changes) {
    const item = document.createElement('li');
    item.textContent = line;
    list.append(item);
  }
  if (current.task && current.changes.length === 0) {
    const item = document.createElement('li');
    item.textContent = 'No staff shows a change in its notes, rests or markings.';
    list.append(item);
  }
}

// ---- Selection -------------------------------------------------------------------------------

// "A" or "A-B" from 1; null for none given.
function parseRange(text) {
  const match = /^\s*(\d+)\s*(?:-\s*(\d+))?\s*$/.exec(text);
  if (!match) return null;
  const first = Number(match[1]);
  const last = match[2] ? Number(match[2]) : first;
  return first >= 1 && last >= first ? [first, last] : null;
}

const rangeText = ([first, last]) => (first === last ? `${first}` : `${first}-${last}`);

function highlightSelection() {
  const staves = parseRange($('staves').value) || [1, Infinity];
  const measures = parseRange($('measures').value) || [1, Infinity];
  const whole = !$('staves').value.trim() && !$('measures').value.trim();
  for (const area of document.querySelectorAll('rect.staff-area')) {
    const staff = Number(area.dataset.staff);
    const measure = Number(area.dataset.measure);
    const chosen = !whole && staff >= staves[0] && staff <= staves[1] && measure >= measures[0] && measure <= measures[1];
    area.classList.toggle('chosen', chosen);
  }
}

let dragStart = null;

function cellAt(event) {
  const area = event.target.closest && event.target.closest('rect.staff-area');
  return area ? [Number(area.dataset.staff), Number(area.dataset.measure)] : null;
}

function selectCells(from, to) {
  $('staves').value = rangeText([Math.min(from[0], to[0]), Math.max(from[0], to[0])]);
  $('measures').value = rangeText([Math.min(from[1], to[1]), Math.max(from[1], to[1])]);
  highlightSelection();
}

function watchSelection(pane) {
  const area = $(pane).querySelector('.engraving');
  area.addEventListener('mousedown', (event) => {
    const cell = cellAt(event);
    if (!cell || event.button !== 0) return;
    event.preventDefault();
    dragStart = event.shiftKey && dragStart ? dragStart : cell;
    selectCells(dragStart, cell);
    const move = (moved) => {
      const over = cellAt(moved);
      if (over) selectCells(dragStart, over);
    };
    const up = () => {
      area.removeEventListener('mousemove', move);
      window.removeEventListener('mouseup', up);
      refreshSelectionOptions();
    };
    area.addEventListener('mousemove', move);
    window.addEventListener('mouseup', up);
  });
}

// The selection as the server takes it, or an error for the musician; the plug-in's run checks
// it against the score.
function selection() {
  const result = {};
  for (const name of ['staves', 'measures']) {
    const text = $(name).value.trim();
    if (!text) continue;
    const range = parseRange(text);
    if (!range) throw new Error(`${name[0].toUpperCase()}${name.slice(1)}: a number from 1, or A-B.`);
    result[name] = rangeText(range);
  }
  return result;
}

// ---- Actions ---------------------------------------------------------------------------------

async function openScore(file) {
  if (!file || page.busy) return;
  setBusy(true);
  setStatus(`Opening ${file.name}…`);
  try {
    const form = new FormData();
    form.append('score', file, file.name);
    const opened = await request('POST', '/api/scores', form);
    if (page.score) request('DELETE', `/api/scores/${page.score.id}`).catch(() => {});
    page.score = opened;
    for (const pane of ['before', 'after']) delete $(pane).dataset.version;
    $('score-name').textContent = opened.name;
    $('staves').value = '';
    $('measures').value = '';
    const seconds = await showVersions();
    setStatus(`Opened ${opened.name}: ${$('before').dataset.pages} pages engraved in ${engraving(seconds).toFixed(2)} s.`);
    setBusy(false);
    if (opened.warnings.length) await messageBox('What the score cannot hold', opened.warnings.join('\n'), false);
  } catch (error) {
    setBusy(false);
    await showError(error);
  }
}

async function apply(answer) {
  if (!page.score || !page.task || page.busy) return;
  let body;
  try {
    body = { task: taskName(page.task), settings: settings(), allGroups: page.allGroups, ...selection() };
  } catch (error) {
    await showError(error);
    return;
  }
  if (answer) body.answer = answer;
  setBusy(true);
  setStatus(`Running ${body.task}…`);
  let question = null;
  try {
    const started = performance.now();
    const result = await request('POST', `/api/scores/${page.score.id}/apply`, body);
    page.score = result.score;
    // The question answered is not shown again; what the plug-in says after it is.
    const boxes = result.messages.filter((box) => !page.answered.includes(box.text));
    if (result.outcome === 'applied') {
      const answered = (performance.now() - started) / 1000;
      const shown = await showVersions();
      const total = (performance.now() - started) / 1000;
      const phases = ['read', 'task', 'write'].map((name) => `${name} ${(result.timings[name] || 0).toFixed(2)} s`).join(', ');
      setStatus(`${body.task} applied in ${total.toFixed(2)} s: the run ${result.seconds.toFixed(2)} s (${phases}), the engraving ${engraving(shown).toFixed(2)} s.`);
      $('apply').dataset.seconds = JSON.stringify({ answered, run: result.seconds, ...result.timings, ...shown, total });
    } else if (result.outcome === 'unchanged') {
      setStatus(result.notice || `${body.task} changed nothing.`);
    } else if (result.outcome === 'question') {
      question = boxes.length ? boxes : result.messages;
    } else {
      setStatus(`${body.task} was not applied.`);
      for (const box of boxes) await messageBox(box.caption, box.text, false);
    }
  } catch (error) {
    await showError(error);
  } finally {
    setBusy(false);
  }
  if (question) {
    const text = question.map((box) => box.text).join('\n\n');
    const reply = await messageBox(question[0].caption, text, true);
    page.answered = question.map((box) => box.text);
    await apply(reply === 'yes' ? 'yes' : 'no');
    page.answered = [];
  }
}

async function step(direction) {
  if (!page.score || page.busy) return;
  setBusy(true);
  try {
    page.score = await request('POST', `/api/scores/${page.score.id}/${direction}`);
    await showVersions();
    const task = page.score.versions[page.score.position + (direction === 'undo' ? 1 : 0)].task;
    setStatus(`${direction === 'undo' ? 'Undone' : 'Redone'}: ${task}.`);
  } catch (error) {
    await showError(error);
  } finally {
    setBusy(false);
  }
}

function download() {
  if (!page.score) return;
  const link = document.createElement('a');
  link.href = `/api/scores/${page.score.id}/download`;
  link.download = '';
  document.body.append(link);
  link.click();
  link.remove();
}

function watchDrops() {
  let depth = 0;
  const hint = $('drop-hint');
  document.addEventListener('dragenter', (event) => {
    event.preventDefault();
    depth += 1;
    hint.hidden = false;
  });
  document.addEventListener('dragleave', () => {
    depth = Math.max(0, depth - 1);
    if (depth === 0) hint.hidden = true;
  });
  document.addEventListener('dragover', (event) => event.preventDefault());
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    depth = 0;
    hint.hidden = true;
    openScore(event.dataTransfer.files[0]);
  });
}

function start() {
  $('open').addEventListener('change', (event) => openScore(event.target.files[0]));
  $('apply').addEventListener('click', () => apply());
  $('undo').addEventListener('click', () => step('undo'));
  $('redo').addEventListener('click', () => step('redo'));
  $('download').addEventListener('click', download);
  $('whole-score').addEventListener('click', () => {
    $('staves').value = '';
    $('measures').value = '';
    highlightSelection();
    refreshSelectionOptions();
  });
  for (const id of ['staves', 'measures']) {
    $(id).addEventListener('input', highlightSelection);
    $(id).addEventListener('change', refreshSelectionOptions);
  }
  $('all-groups').addEventListener('change', (event) => {
    page.allGroups = event.target.checked;
    loadCatalogue().catch(showError);
  });
  document.addEventListener('keydown', (event) => {
    const editing = event.target.closest && event.target.closest('input, select, textarea');
    if (!(event.ctrlKey || event.metaKey) || editing) return;
    const key = event.key.toLowerCase();
    if (key === 'z' && !event.shiftKey) step('undo');
    else if (key === 'y' || (key === 'z' && event.shiftKey)) step('redo');
    else return;
    event.preventDefault();
  });
  watchSelection('before');
  watchSelection('after');
  watchDrops();
  showEmpty('before', 'Open a score to see it engraved, each layer in its colour.');
  showEmpty('after', '');
  loadCatalogue().catch(showError);
  verovioReady.then(() => document.body.classList.add('ready'));
}

start();
