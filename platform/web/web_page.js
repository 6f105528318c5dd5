// The page side of the web console, linked into the program's script: paints the rows
// and the cursor the console hands over (in the next animation frame, so a burst of
// updates costs one paint), sizes the console's window to the room the page has,
// turns the console area's key, text and paste events and the touch controls' presses
// into calls of the console, lets the console's waits yield to the page until input
// arrives or their time is up, sounds its beeps and says when the program has ended.
mergeInto(LibraryManager.library, {
  $WebPage: {
    screen: null, // #console
    entry: null, // the textarea over it that touch devices type into
    rows: [], // its row elements
    cursor: null, // the cursor's element
    size: null, // the window's columns and rows and the font's size as last fitted
    fitAsked: false,
    pendingRows: null, // row number -> HTML for the next frame
    pendingCursor: null,
    frameAsked: false,
    resume: null, // ends the wait in progress
    resumeOnInput: false,
    timer: 0,
    activated: false, // a key or a click has come: the page may make a sound
    audio: null,
    tones: 0,
    listeners: null, // aborts the event listeners

    askFrame: function () {
      if (!WebPage.frameAsked) {
        WebPage.frameAsked = true;
        requestAnimationFrame(WebPage.paint);
      }
    },

    paint: function () {
      WebPage.frameAsked = false;
      WebPage.pendingRows.forEach(function (html, row) {
        WebPage.rows[row].innerHTML = html;
      });
      WebPage.pendingRows.clear();
      var cursor = WebPage.pendingCursor;
      if (cursor) {
        WebPage.pendingCursor = null;
        WebPage.placeCursor(cursor);
      }
    },

    // The cursor element alone moves: a transform from the first cell to the bottom of
    // its cell, in the console's own units.
    placeCursor: function (cursor) {
      var screen = WebPage.screen;
      var element = WebPage.cursor;
      var height = (1.25 * cursor.size) / 100;
      element.hidden = !cursor.visible;
      element.style.height = height + 'em';
      element.style.transform =
        'translate(' + cursor.column + 'ch, ' + (1.25 * (cursor.row + 1) - height) + 'em)';
      screen.dataset.cursorRow = cursor.row;
      screen.dataset.cursorCol = cursor.column;
      screen.dataset.cursorVisible = cursor.visible;
      screen.dataset.cursorSize = cursor.size;
    },

    // Resumes the program from its wait; it runs until it waits again or ends.
    wake: function () {
      var resume = WebPage.resume;
      if (resume) {
        WebPage.resume = null;
        clearTimeout(WebPage.timer);
        callUserCallback(resume);
      }
    },

    inputArrived: function () {
      if (WebPage.resumeOnInput) {
        WebPage.wake();
      }
    },

    // One key event of the console's: its record goes in; false when the browser
    // keeps the key for itself.
    sendKey: function (down, keyCode, code, keyChar, modifiers) {
      var length = lengthBytesUTF8(code);
      stringToUTF8(code, _web_text_buffer(length + 1), length + 1);
      return _web_key(down ? 1 : 0, keyCode, length, keyChar, modifiers) !== 0;
    },

    // A key pressed and let go, as the keyboard's own key would give it: for the touch
    // controls, and for what an on-screen keyboard sends only as an edit.
    pressKey: function (keyCode, code, character) {
      var keyChar = character ? character.codePointAt(0) : 0;
      WebPage.activated = true;
      WebPage.sendKey(true, keyCode, code, keyChar, 0);
      WebPage.sendKey(false, keyCode, code, keyChar, 0);
      WebPage.inputArrived();
    },

    typeText: function (text) {
      WebPage.activated = true;
      var length = lengthBytesUTF8(text);
      stringToUTF8(text, _web_text_buffer(length + 1), length + 1);
      _web_paste(length);
      WebPage.inputArrived();
    },

    onKey: function (event) {
      WebPage.activated = true;
      // An input method's keys make up a character, and an on-screen keyboard that
      // names no key (Android's 229) delivers its text as an edit: neither is a key
      // of the console's, and the browser is left to do the edit. A key whose value the
      // browser cannot name but whose place it can (WebKitGTK's Shift+Tab) is a key.
      var unnamed = event.key === 'Unidentified' && !event.code;
      if (event.isComposing || event.keyCode === 229 || unnamed) {
        return;
      }
      var characters = Array.from(event.key);
      var keyChar = characters.length === 1 ? characters[0].codePointAt(0) : 0;
      var locked = function (name) {
        return event.getModifierState(name);
      };
      var modifiers =
        (event.shiftKey ? 0x01 : 0) |
        (event.ctrlKey ? 0x02 : 0) |
        (event.altKey ? 0x04 : 0) |
        (event.metaKey ? 0x08 : 0) |
        (locked('CapsLock') ? 0x10 : 0) |
        (locked('NumLock') ? 0x20 : 0) |
        (locked('ScrollLock') ? 0x40 : 0) |
        (locked('AltGraph') ? 0x80 : 0);
      // The console's keys are kept from the browser, so a real key's character is
      // never also typed into the text entry.
      var down = event.type === 'keydown';
      if (!WebPage.sendKey(down, event.keyCode, event.code, keyChar, modifiers)) {
        event.preventDefault();
      }
      // A release is read with the next press: the program takes presses only, and a
      // wake for each release would run it for nothing.
      if (down) {
        WebPage.inputArrived();
      }
    },

    // What an on-screen keyboard or input method did to the text entry, as keys: the
    // text it inserts, a line break as Enter, a deletion as Backspace. The entry keeps
    // no text of its own.
    onBeforeInput: function (event) {
      var type = event.inputType;
      if (type === 'insertText' || type === 'insertReplacementText') {
        event.preventDefault();
        var text = event.data !== null ? event.data
                 : event.dataTransfer ? event.dataTransfer.getData('text/plain') : '';
        WebPage.typeText(text);
      } else if (type === 'insertLineBreak' || type === 'insertParagraph') {
        event.preventDefault();
        WebPage.pressKey(13, 'Enter', '');
      } else if (type === 'deleteContentBackward') {
        event.preventDefault();
        WebPage.pressKey(8, 'Backspace', '');
      } else if (type.indexOf('Composition') < 0 && type !== 'insertFromPaste') {
        event.preventDefault(); // nothing else edits the entry; a composition ends below
      }
    },

    onCompositionEnd: function (event) {
      WebPage.entry.value = '';
      if (event.data) {
        WebPage.typeText(event.data);
      }
    },

    onInput: function (event) {
      if (!event.isComposing) {
        WebPage.entry.value = '';
      }
    },

    // The touch controls: each press is its key's press.
    onControl: function (event) {
      var button = event.target.closest('button[data-key]');
      if (!button) {
        return;
      }
      var key = button.dataset.key;
      if (key === 'enter') {
        WebPage.pressKey(13, 'Enter', '');
      } else if (key === 'backspace') {
        WebPage.pressKey(8, 'Backspace', '');
      } else if (key >= '0' && key <= '9') {
        WebPage.pressKey(key.charCodeAt(0), 'Digit' + key, key);
      } else {
        WebPage.pressKey(key.toUpperCase().charCodeAt(0), 'Key' + key.toUpperCase(), key);
      }
      // During play the controls are what a phone shows: the on-screen keyboard goes
      // down, and a keyboard's keys still reach the console.
      WebPage.screen.focus({ preventScroll: true });
    },

    // Where the console's keys go: the text entry where it is shown (a touch
    // device), else the console area.
    focusTarget: function () {
      var entry = WebPage.entry;
      return entry && entry.getClientRects().length > 0 ? entry : WebPage.screen;
    },

    // The console's window sized to the page's room on a touch device, as a terminal's
    // grid follows its window: 80 by 25 cells where they fit at a phone's legible 12px
    // or more (at most 20px), else as many cells as fit (never under the board's 31 by
    // 22, never over 80 by 25) at the largest size the board's cells allow. A new size
    // reaches the program as a window resize. A desktop's window, which its user sizes
    // at will, keeps 80 by 25 cells at the page style's size (8px to 20px, scrolling
    // below that).
    fit: function () {
      WebPage.fitAsked = false;
      if (WebPage.listeners.signal.aborted) {
        return; // the program has ended
      }
      var screen = WebPage.screen;
      var root = document.documentElement;
      var body = getComputedStyle(document.body);
      var bodyPadding = parseFloat(body.paddingTop);
      var width = root.clientWidth - 2 * bodyPadding;
      var height = root.clientHeight - 2 * bodyPadding;
      var controls = document.getElementById('controls');
      if (controls.getClientRects().length > 0) {
        var gap = parseFloat(body.columnGap) || 0;
        if (body.flexDirection === 'row') {
          width -= controls.offsetWidth + gap;
        } else {
          height -= controls.offsetHeight + gap;
        }
      }
      var style = getComputedStyle(screen);
      var font = parseFloat(style.fontSize);
      var padX = (parseFloat(style.paddingLeft) + parseFloat(style.paddingRight)) / font;
      var padY = (parseFloat(style.paddingTop) + parseFloat(style.paddingBottom)) / font;
      width -= parseFloat(style.borderLeftWidth) + parseFloat(style.borderRightWidth);
      height -= parseFloat(style.borderTopWidth) + parseFloat(style.borderBottomWidth);
      var cell = WebPage.cellWidth(); // 1ch at 1px
      var sizeFor = function (columns, rows) {
        return Math.min(20, width / (cell * columns + padX), height / (1.25 * rows + padY));
      };
      var columns = 80;
      var rows = 25;
      var touch = matchMedia('(pointer: coarse)').matches;
      var size = touch ? Math.floor(sizeFor(columns, rows)) : 0;
      if (touch && size < 12) {
        size = Math.max(8, Math.floor(sizeFor(31, 22)));
        columns = Math.min(80, Math.max(31, Math.floor((width / size - padX) / cell)));
        rows = Math.min(25, Math.max(22, Math.floor((height / size - padY) / 1.25)));
      }
      var last = WebPage.size;
      if (last && last.columns === columns && last.rows === rows && last.font === size) {
        return;
      }
      WebPage.size = { columns: columns, rows: rows, font: size };
      // A desktop's font size is the page style's, which sized the console's box before
      // the program ran: set here too, the box would move once the program started.
      screen.style.fontSize = touch ? size + 'px' : '';
      screen.style.setProperty('--columns', columns);
      screen.style.setProperty('--rows', rows);
      while (WebPage.rows.length < rows) {
        var element = document.createElement('div');
        element.className = 'row';
        screen.insertBefore(element, WebPage.cursor);
        WebPage.rows.push(element);
      }
      while (WebPage.rows.length > rows) {
        WebPage.rows.pop().remove();
      }
      if (!last || last.columns !== columns || last.rows !== rows) {
        _web_resize(columns, rows);
        WebPage.inputArrived();
      }
    },

    cellWidth: function () {
      var probe = document.createElement('span');
      probe.textContent = '0'.repeat(100);
      probe.style.fontSize = '100px';
      WebPage.screen.appendChild(probe);
      var width = probe.getBoundingClientRect().width / 10000;
      probe.remove();
      return width;
    },

    askFit: function () {
      if (!WebPage.fitAsked) {
        WebPage.fitAsked = true;
        requestAnimationFrame(WebPage.fit);
      }
    },

    // With the on-screen keyboard up the visual viewport is shorter than the page: the
    // page gets room to scroll by the keyboard's height, and the cursor's row (the
    // prompt) is kept above the keyboard.
    onViewport: function () {
      var viewport = window.visualViewport;
      var covered = document.activeElement === WebPage.entry
        ? Math.max(0, document.documentElement.clientHeight - viewport.height - viewport.offsetTop)
        : 0;
      document.documentElement.style.setProperty('--keyboard', covered + 'px');
      var row = WebPage.rows[Number(WebPage.screen.dataset.cursorRow) || 0];
      if (covered > 0 && row) {
        row.scrollIntoView({ block: 'nearest' });
      }
    },

    onPaste: function (event) {
      event.preventDefault();
      WebPage.typeText(event.clipboardData ? event.clipboardData.getData('text/plain') : '');
    },

    // The last picture is painted at once, the events are let go and the page says
    // how the program ended.
    end: function () {
      WebPage.listeners.abort();
      WebPage.resume = null;
      clearTimeout(WebPage.timer);
      WebPage.paint();
      WebPage.screen.dataset.exitStatus = EXITSTATUS;
      document.getElementById('exit-status').textContent = EXITSTATUS;
      document.getElementById('ended').hidden = false;
      document.body.dataset.state = 'ended';
      if (WebPage.audio) {
        WebPage.audio.close().catch(function () {});
      }
    },
  },

  page_start__deps: ['$WebPage'],
  page_start: function (rowCount) {
    var screen = document.getElementById('console');
    var entry = document.getElementById('text-entry');
    WebPage.screen = screen;
    WebPage.entry = entry;
    WebPage.rows = [];
    WebPage.size = null;
    WebPage.pendingRows = new Map();
    for (var row = 0; row < rowCount; ++row) {
      var element = document.createElement('div');
      element.className = 'row';
      WebPage.rows.push(element);
    }
    WebPage.cursor = document.createElement('div');
    WebPage.cursor.id = 'cursor';
    WebPage.cursor.hidden = true;
    screen.replaceChildren.apply(screen, WebPage.rows.concat([WebPage.cursor, entry]));
    entry.value = '';
    delete screen.dataset.exitStatus;
    var listeners = new AbortController();
    var options = { signal: listeners.signal };
    WebPage.listeners = listeners;
    // The text entry's events reach the console area too: it lies inside it.
    screen.addEventListener('keydown', WebPage.onKey, options);
    screen.addEventListener('keyup', WebPage.onKey, options);
    screen.addEventListener('paste', WebPage.onPaste, options);
    entry.addEventListener('beforeinput', WebPage.onBeforeInput, options);
    entry.addEventListener('input', WebPage.onInput, options);
    entry.addEventListener('compositionend', WebPage.onCompositionEnd, options);
    document.getElementById('controls').addEventListener('click', WebPage.onControl, options);
    // The focus moves inside the tap itself: iOS raises its keyboard only then.
    screen.addEventListener(
      'pointerdown',
      function () {
        WebPage.activated = true;
        WebPage.focusTarget().focus();
      },
      options
    );
    window.addEventListener('resize', WebPage.askFit, options);
    if (window.visualViewport) {
      visualViewport.addEventListener('resize', WebPage.onViewport, options);
    }
    addOnExit(WebPage.end);
    WebPage.fit();
    // A touch device's keyboard rises only at the user's tap; until then the console
    // area has the focus, as everywhere.
    screen.focus();
    document.body.dataset.state = 'running';
  },

  page_row__deps: ['$WebPage'],
  page_row: function (row, html, length) {
    WebPage.pendingRows.set(row, UTF8ToString(html, length));
    WebPage.askFrame();
  },

  page_cursor__deps: ['$WebPage'],
  page_cursor: function (row, column, visible, size) {
    WebPage.pendingCursor = { row: row, column: column, visible: visible !== 0, size: size };
    WebPage.askFrame();
  },

  page_wait__deps: ['$WebPage', '$callUserCallback'],
  page_wait: function (timeout, wakeOnInput) {
    Asyncify.handleSleep(function (wakeUp) {
      WebPage.resume = wakeUp;
      WebPage.resumeOnInput = wakeOnInput !== 0;
      if (timeout >= 0) {
        WebPage.timer = setTimeout(WebPage.wake, timeout);
      }
    });
  },

  // Browsers let a page sound only after the user has pressed a key or clicked in it;
  // before that a beep is silent. Between tones the audio is suspended, so an idle
  // page costs nothing.
  page_tone__deps: ['$WebPage'],
  page_tone: function (frequency, duration) {
    if (!WebPage.activated || typeof AudioContext === 'undefined') {
      return;
    }
    try {
      var audio = WebPage.audio || (WebPage.audio = new AudioContext());
      audio.resume().catch(function () {});
      var oscillator = audio.createOscillator();
      var gain = audio.createGain();
      oscillator.type = 'square';
      oscillator.frequency.value = Math.min(Math.max(frequency, 37), 20000);
      gain.gain.value = 0.05;
      oscillator.connect(gain).connect(audio.destination);
      oscillator.start();
      oscillator.stop(audio.currentTime + duration / 1000);
      WebPage.tones += 1;
      oscillator.onended = function () {
        WebPage.tones -= 1;
        if (WebPage.tones === 0 && audio.state === 'running') {
          audio.suspend().catch(function () {});
        }
      };
    } catch (error) {
      // No sound where the page may not make one.
    }
  },

  page_now: function () {
    return performance.now();
  },

  page_key_queued: function (down, repeat, virtualKey, scan, ch, state) {
    if (Array.isArray(window.chaseKeyTrace)) {
      window.chaseKeyTrace.push({
        down: down !== 0,
        repeat: repeat,
        vk: virtualKey,
        scan: scan,
        ch: ch,
        state: state >>> 0,
      });
    }
  },
});
