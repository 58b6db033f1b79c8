/*
 * Declares the C interface of the simulated oscilloscope driver: one exported function per
 * instrument call, each returning a status from the enum below unless its comment names a value
 * instead. A caller connects with InitInstrument, sets record length, post samples, sample
 * frequency, resolution and per-channel ranges, arms with ADC_Start, and then polls ADC_Ready.
 * Capture data arrives only while ADC_Running, ADC_Triggered or ADC_Ready is being called, because
 * those calls are the ones that read the socket. Once ready, each channel is read into a caller
 * buffer of at least the record length. The sample-frequency and sensitivity setters write back
 * through their pointer the value actually stored.
 */
#pragma once

// Exported entry points of the simulated oscilloscope driver (libhs4sim.so).
// 16-bit results are statuses (0 = done) unless the comment says otherwise; channels are 1..3.

#include <stdint.h>

#if defined(HS4SIM_BUILDING)
// While the library itself is built, this gives each entry point default visibility so it is
// exported from the shared object; for code that only includes the header, the macro is empty.
#define HS4SIM_EXPORT __attribute__((visibility("default")))
#else
#define HS4SIM_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Statuses the simulated driver returns.
enum {
    // Setters that adjust a request to a value they can hold still store that value, but return
    // HS4SIM_INVALID_VALUE instead of this.
    HS4SIM_OK = 0,
    HS4SIM_NO_INSTRUMENT = 1,  // no bench reachable
    HS4SIM_NOT_SUPPORTED = 2,  // the simulation has no such function
    HS4SIM_INVALID_VALUE = 3,  // argument out of range or null
    // Returned by the data getters before any capture has arrived, and by ADC_ForceTrig when
    // nothing is armed.
    HS4SIM_NOT_INITIALIZED = 4 // no capture data to deliver
};

// Calibration date record: day, month, year.
struct Hs4CalDate {
    // The instrument always reports the same fixed record.
    uint8_t Day;
    uint8_t Month;
    uint16_t Year;
};

// Bytes of the list buffers of GetAvailableSensitivities / GetAvailableResolutions.
#define HS4SIM_LIST_BUFFER_BYTES 160

// The address is ignored; every call drops any open connection and opens a new one to the bench
// socket.
HS4SIM_EXPORT uint16_t InitInstrument(uint16_t Address);
HS4SIM_EXPORT uint16_t ExitInstrument(void);
HS4SIM_EXPORT uint16_t GetCalibrationDate(struct Hs4CalDate* Date);
HS4SIM_EXPORT uint16_t GetSerialNumber(uint32_t* SerialNumber);
// Fill at most 160 bytes: doubles, the list ended by 0.0.
HS4SIM_EXPORT uint16_t GetAvailableSensitivities(double* List);
// The resolutions in bits are written as doubles, which is 4 values plus the closing 0.0, or 40
// bytes.
HS4SIM_EXPORT uint16_t GetAvailableResolutions(double* List);
HS4SIM_EXPORT uint16_t GetNrChannels(uint16_t* Count);
HS4SIM_EXPORT uint16_t GetMaxSampleFrequencyF(double* Frequency);
HS4SIM_EXPORT uint16_t GetMaxRecordLength(uint32_t* Length);
HS4SIM_EXPORT uint16_t GetDCLevelStatus(void); // 0: DC level available
// Sends the current capture settings to the bench under a new sequence number, and clears the
// ready state of any earlier capture.
HS4SIM_EXPORT uint16_t ADC_Start(void);
HS4SIM_EXPORT uint16_t ADC_Running(void); // 1: a capture is active or waits to be read
HS4SIM_EXPORT uint16_t ADC_Abort(void);
HS4SIM_EXPORT uint16_t ADC_ForceTrig(void);
HS4SIM_EXPORT uint16_t ADC_Triggered(void); // 1: the capture has been triggered
HS4SIM_EXPORT uint16_t ADC_Ready(void);     // 1: the record can be read
// Copies as many samples as the last capture holds, and that count may differ from the current
// record length if it was changed after arming.
HS4SIM_EXPORT uint16_t ADC_GetDataCh(uint8_t Channel, uint16_t* Data);
HS4SIM_EXPORT uint16_t ADC_GetDataVoltCh(uint8_t Channel, double* Data);
HS4SIM_EXPORT uint16_t GetDigitalInputValues(uint16_t* Values);
HS4SIM_EXPORT uint16_t GetOneDigitalValue(uint16_t Input, uint16_t* Value);
HS4SIM_EXPORT uint16_t SetDataReadyCallback(void (*Callback)(void));
HS4SIM_EXPORT uint16_t SetDataReadyEvent(void* Event);
HS4SIM_EXPORT uint16_t SetTransferMode(uint16_t Mode);
HS4SIM_EXPORT uint16_t GetTransferMode(uint16_t* Mode);
// Accepts 8, 12, 14 or 16; any other value is rounded up to the next one in that list, or down to
// 16.
HS4SIM_EXPORT uint16_t SetResolution(uint8_t Resolution);
HS4SIM_EXPORT uint16_t GetResolution(uint8_t* Resolution);
HS4SIM_EXPORT uint16_t SetInstrumentConfig(uint16_t Config);
HS4SIM_EXPORT uint16_t GetInstrumentConfig(uint16_t* Config);
HS4SIM_EXPORT uint16_t GetMeasureMode(uint8_t* Mode);
HS4SIM_EXPORT uint16_t SetMeasureMode(uint8_t Mode);
HS4SIM_EXPORT uint32_t GetRecordLength(void); // samples per channel
// Accepted range is 1 up to the value of GetMaxRecordLength; post samples are shrunk when they
// would exceed the new length.
HS4SIM_EXPORT uint16_t SetRecordLength(uint32_t Length);
HS4SIM_EXPORT uint32_t GetPostSamples(void);
HS4SIM_EXPORT uint16_t SetPostSamples(uint32_t Samples);
HS4SIM_EXPORT uint16_t GetSampleFrequencyF(double* Frequency);
HS4SIM_EXPORT uint16_t SetSampleFrequencyF(double* Frequency);
HS4SIM_EXPORT uint16_t GetExternalClock(uint16_t* External);
HS4SIM_EXPORT uint16_t SetExternalClock(uint16_t External);
HS4SIM_EXPORT uint16_t GetSensitivity(uint8_t Channel, double* Sensitivity);
// The sensitivity is rounded up to the next listed input range and written back.
HS4SIM_EXPORT uint16_t SetSensitivity(uint8_t Channel, double* Sensitivity);
HS4SIM_EXPORT uint16_t GetAutoRanging(uint8_t Channel, uint8_t* AutoRanging);
HS4SIM_EXPORT uint16_t SetAutoRanging(uint8_t Channel, uint8_t AutoRanging);
HS4SIM_EXPORT uint16_t GetCoupling(uint8_t Channel, uint8_t* Coupling);
HS4SIM_EXPORT uint16_t SetCoupling(uint8_t Channel, uint8_t Coupling);
HS4SIM_EXPORT uint16_t GetDcLevel(uint8_t Channel, double* Level);
HS4SIM_EXPORT uint16_t SetDcLevel(uint8_t Channel, double Level);
HS4SIM_EXPORT uint16_t GetTriggerSource(uint8_t* Source);
HS4SIM_EXPORT uint16_t SetTriggerSource(uint8_t Source);
HS4SIM_EXPORT uint16_t GetTriggerMode(uint8_t* Mode);
HS4SIM_EXPORT uint16_t SetTriggerMode(uint8_t Mode);
HS4SIM_EXPORT uint16_t GetTriggerModeCh(uint8_t Channel, uint8_t* Mode);
HS4SIM_EXPORT uint16_t SetTriggerModeCh(uint8_t Channel, uint8_t Mode);
HS4SIM_EXPORT uint16_t GetTriggerLevel(uint8_t Channel, double* Level);
HS4SIM_EXPORT uint16_t SetTriggerLevel(uint8_t Channel, double* Level);
HS4SIM_EXPORT uint16_t GetTriggerHys(uint8_t Channel, double* Hysteresis);
HS4SIM_EXPORT uint16_t SetTriggerHys(uint8_t Channel, double* Hysteresis);
// Unlike GetMaxSampleFrequencyF, the value is returned directly rather than through a pointer.
HS4SIM_EXPORT uint32_t GetMaxSampleFrequency(void); // Hz
HS4SIM_EXPORT uint16_t StartMeasurement(void);
HS4SIM_EXPORT uint16_t GetMeasurement(uint8_t Channel, double* Value);
HS4SIM_EXPORT uint16_t GetMeasurementRaw(uint8_t Channel, uint16_t* Value);
HS4SIM_EXPORT uint16_t GetOneMeasurement(double* Channel1, double* Channel2);
HS4SIM_EXPORT uint16_t GetOneMeasurementRaw(uint16_t* Channel1, uint16_t* Channel2);
HS4SIM_EXPORT uint16_t GetOneMeasurementRawCh(uint8_t Channel, uint16_t* Value);
HS4SIM_EXPORT uint16_t ADC_GetData(uint16_t* Channel1, uint16_t* Channel2);
HS4SIM_EXPORT uint16_t ADC_GetDataVolt(double* Channel1, double* Channel2);
HS4SIM_EXPORT uint32_t GetSampleFrequency(void); // Hz
// Zero is rejected; values above the maximum are lowered to it and written back.
HS4SIM_EXPORT uint16_t SetSampleFrequency(uint32_t* Frequency);
HS4SIM_EXPORT uint16_t GetTriggerTimeOut(uint32_t* TimeOut);
HS4SIM_EXPORT uint16_t SetTriggerTimeOut(uint32_t TimeOut);

#ifdef __cplusplus
}
#endif
