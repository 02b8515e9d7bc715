#!/usr/bin/env python3
"""A window that cannot be made on Linux: no display at all, a display
that refuses the connection (a screen it does not have), and SDL told to
use X11 without a display, where its start fails. Each time standard error
says in Linux terms what failed, with the display that was tried, the
program ends with status 1, and it never asks SDL for a message box after
SDL's video could not start (a crash under the sanitizers)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tavrel_e2e as e2e  # noqa: E402


@e2e.native_only
class NoWindow(e2e.TavrelTestCase):

    def test_no_window(self):
        own = ':%d' % e2e.DISPLAY_NUMBER
        cases = [
            # (what, environment changes (None removes), the line expected)
            ('no display', {'DISPLAY': None},
             'Tavrel: no window: no display could be opened: SDL found only its "'),
            ('a screen the display does not have', {'DISPLAY': own + '.7'},
             'Tavrel: no window: no display could be opened: '),
            ('SDL cannot start', {'DISPLAY': None, 'SDL_VIDEODRIVER': 'x11'},
             'Tavrel: no window: SDL could not start its video: '),
        ]
        for what, changes, expected in cases:
            with self.subTest(what):
                run = self.start(ready=False)
                # Started again in the environment of the case.
                run.kill()
                for name, value in changes.items():
                    if value is None:
                        run.env.pop(name, None)
                    else:
                        run.env[name] = value
                run.env.pop('WAYLAND_DISPLAY', None)
                with open(run.output, 'wb'):
                    pass
                run.start()
                self.assertEqual(run.wait_exit(), 1)
                output = run.program_output(None)
                self.assertIn(expected, output)
                display = changes.get('DISPLAY', own)
                tried = '(DISPLAY %s)' % (display if display else 'not set')
                line = [l for l in output.splitlines() if l.startswith('Tavrel: no window')]
                self.assertEqual(len(line), 1, output)
                self.assertTrue(line[0].endswith(tried), line[0])
                self.assertNotIn('RegisterClassEx', output)
                self.assertNotIn('Win32Zemri', output)


if __name__ == '__main__':
    e2e.main()
