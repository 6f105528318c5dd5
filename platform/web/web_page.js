// The page side of the web console, linked into the program's script: paints the rows
// and the cursor the console hands over (in the next animation frame, so a burst of
// updates costs one paint), turns the console area's key and paste events into calls
// of the console, lets the console's waits yield to the page until input arrives or
// their time is up, sounds its beeps and says when the program has ended.
mergeInto(LibraryManager.library, {
  $WebPage: {
    screen: null, // #console
    rows: [], // its row elements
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
        var screen = WebPage.screen;
        WebPage.rows.forEach(function (element, row) {
          element.classList.toggle('cursor', cursor.visible && row === cursor.row);
        });
        screen.style.setProperty('--cursor-column', cursor.column);
        screen.style.setProperty('--cursor-size', cursor.size);
        screen.dataset.cursorRow = cursor.row;
        screen.dataset.cursorCol = cursor.column;
        screen.dataset.cursorVisible = cursor.visible;
        screen.dataset.cursorSize = cursor.size;
      }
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

    onKey: function (event) {
      WebPage.activated = true;
      if (event.isComposing) {
        return; // an input method's keys make up a character; they are not the console's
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
      var length = lengthBytesUTF8(event.code);
      stringToUTF8(event.code, _web_text_buffer(length + 1), length + 1);
      var down = event.type === 'keydown' ? 1 : 0;
      if (!_web_key(down, event.keyCode, length, keyChar, modifiers)) {
        event.preventDefault();
      }
      WebPage.inputArrived();
    },

    onPaste: function (event) {
      event.preventDefault();
      var text = event.clipboardData ? event.clipboardData.getData('text/plain') : '';
      var length = lengthBytesUTF8(text);
      stringToUTF8(text, _web_text_buffer(length + 1), length + 1);
      _web_paste(length);
      WebPage.inputArrived();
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
    WebPage.screen = screen;
    WebPage.rows = [];
    WebPage.pendingRows = new Map();
    for (var row = 0; row < rowCount; ++row) {
      var element = document.createElement('div');
      element.className = 'row';
      WebPage.rows.push(element);
    }
    screen.replaceChildren.apply(screen, WebPage.rows);
    delete screen.dataset.exitStatus;
    var listeners = new AbortController();
    var options = { signal: listeners.signal };
    WebPage.listeners = listeners;
    screen.addEventListener('keydown', WebPage.onKey, options);
    screen.addEventListener('keyup', WebPage.onKey, options);
    screen.addEventListener('paste', WebPage.onPaste, options);
    screen.addEventListener(
      'pointerdown',
      function () {
        WebPage.activated = true;
        screen.focus();
      },
      options
    );
    addOnExit(WebPage.end);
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
