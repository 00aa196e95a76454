#pragma once

#include "account/AccountModels.h"
#include "blocking/BlockWebsiteModels.h"
#include "pin/PinModels.h"
#include "service/BaseModel.h"
#include "service/ServiceError.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

// The service operations: a form builder for most calls (it builds the form and hands it to
// the request core) and a reply handler for every call (it decodes the reply into the call's
// record, keeps the account facts of the account replies, and calls the completion). A
// completion gets the record and true, or nothing and false when the reply did not decode; true
// says nothing about the reply's "status", which the screens judge.
class CommonWS {
 public:
  template <class T>
  using Completion = std::function<void(std::optional<T> model, bool success)>;
  using Body = std::optional<QByteArray>;

  static CommonWS& shared();

  // Form builders.
  void signup(const QString& email, const QString& password, qint64 socialMedia,
              const QString& deviceName, Completion<BaseModel<AuthModel>> completion);
  void updateProfile(const QString& name, const QString& deviceName, const QString& password,
                     Completion<BaseModel<UpdateProfile>> completion);
  void setupPin(const QString& time, const QString& pin,
                Completion<BaseModel<SetupPinModel>> completion);
  void checkPin(qint64 attempt, const QString& pin,
                Completion<BaseModel<CheckPinModel>> completion);
  void retrievePin(Completion<BaseModel<RetrievePinModel>> completion);
  void updatePin(const QString& oldPin, const QString& pin,
                 Completion<BaseModel<UpdatePinModel>> completion);
  void getBlockWebsiteByUser(Completion<BaseModel<BlockWebsiteModel>> completion);
  void blockWebsite(const QString& domain, Completion<BaseModel<BlockData>> completion);

  // Reply handlers.
  void handleSignupResponse(const Body& body, const Completion<BaseModel<AuthModel>>& completion);
  void handleLoginResponse(const Body& body, const Completion<BaseModel<AuthModel>>& completion);
  // The completion runs only for a reply that decoded; one that did not is only logged.
  void handleForgotPasswordResponse(const Body& body,
                                    const Completion<BaseModel<AuthModel>>& completion);
  // Keeps the account facts only from an accepted reply that carries the user record: a refused
  // or empty update leaves the signed-in user's facts in place.
  void handleUpdateProfileResponse(const Body& body,
                                   const Completion<BaseModel<UpdateProfile>>& completion);
  void handleSetupPinResponse(const Body& body,
                              const Completion<BaseModel<SetupPinModel>>& completion);
  void handleCheckPinResponse(const Body& body,
                              const Completion<BaseModel<CheckPinModel>>& completion);
  void handleRetrievePinResponse(const Body& body,
                                 const Completion<BaseModel<RetrievePinModel>>& completion);
  void handleUpdatePinResponse(const Body& body,
                               const Completion<BaseModel<UpdatePinModel>>& completion);
  void handleRemovePinResponse(const Body& body, const Completion<DisablePinModel>& completion);
  void handleBlockListResponse(const Body& body,
                               const Completion<BaseModel<BlockWebsiteModel>>& completion);
  void handleBlockWebsiteResponse(const Body& body,
                                  const Completion<BaseModel<BlockData>>& completion);
  void handleUnblockWebsiteResponse(const Body& body,
                                    const Completion<UnblockWebsiteModel>& completion);
  // The completion gets the reply's "status"; false when it did not decode.
  void handleLogoutResponse(const Body& body, const std::function<void(bool)>& completion);

  // The failure callback of every request: one diagnostic line, nothing else.
  static void printApiError(const ServiceError& error);

  // The status sync: tells the service which machine asks and stores whether the account has a
  // PIN ("isPinSeted"). The completion runs once after a successful sync, never otherwise.
  void syncURL(std::function<void()> completion);
  void handleSyncURLResponse(const Body& body, const std::function<void()>& completion);

  // The machine's hardware UUID, read afresh at each call; nothing when it cannot be read.
  std::optional<QString> platformUniqueID() const;

 private:
  CommonWS() = default;
};
