// The long pauses of detection and programming (power-on steps, the settle after a break,
// the pauses between attempts) as one scalable value, so tests against a simulated unit
// can shorten them. The product never changes the scale.
#pragma once

// milliseconds times the scale in force (1.0 in the product), rounded.
int LongWait(int milliseconds);

// Tests only: multiplies every long pause; 1.0 restores the product's timing. Protocol
// time-outs and the short waits of an exchange are never scaled.
void SetLongWaitScaleForTesting(double scale);
