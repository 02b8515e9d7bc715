-- A commissioning check of a W-200: the banner, zero, the 10 kg test
-- weight within 5 g, and a screenshot of the controller's display.
tavrel.timelimit(60)

-- The controller greets when the line opens; asked again, it greets again
-- (the first greeting may come before the port was open).
tavrel.send("banner\r")
if not tavrel.expect("PONDRA W%-200", 10000) then tavrel.fail("no banner") end

tavrel.send("check\r")
tavrel.expect("Check mode", 3000)
tavrel.send("zero\r")
if tavrel.expect("Zero set", "Zero refused", 3000) ~= 1 then tavrel.fail("zero not taken") end

tavrel.send("weigh\r")
local _, _, kg = tavrel.expect("Test weight%s+(%-?[%d.]+) kg", 3000)
if not kg then tavrel.fail("no reading of the test weight") end
tavrel.print("test weight " .. kg .. " kg")
if math.abs(tonumber(kg) - 10.0) > 0.005 then
  tavrel.fail("test weight " .. kg .. " kg, outside 10 kg +/- 5 g")
end

tavrel.clear()
tavrel.screenshot()
for _ = 1, 100 do
  local shot = tavrel.screen():match("(ScreenShot%d+%.bmp)[^\n]*\n%s*%- complete")
  if shot then tavrel.pass("screenshot " .. shot) end
  tavrel.sleep(100)
end
tavrel.fail("no screenshot")
